// Printing through a real CUPS: the scheduler (started here when it is not running), a PDF
// printer of cups-pdf added for the test, the page printed on it through the print dialog's
// printer destination, and the PDF that cups-pdf writes read back.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/review/print_fixture.h"

extern char** environ;

namespace print_test {
namespace {

constexpr const char* kPrinter = "OvertravelTestPDF";

bool SchedulerRunning() {
    return CommandOutput("lpstat -r 2>&1").find("scheduler is running") != std::string::npos;
}

// Waits in real time, the scheduler and the driver being outside the virtual clock.
template <typename Done>
bool WaitFor(Done done, std::chrono::seconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
}

// One CUPS test at a time on this machine, whichever build runs it: they share the scheduler,
// the printer's name and cups-pdf's folders.
class MachineLock {
public:
    MachineLock() {
        const fs::path path = fs::temp_directory_path() / "overtravel-cups-test.lock";
        fd_ = ::open(path.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0666);
        if (fd_ >= 0) ::flock(fd_, LOCK_EX);
    }
    ~MachineLock() {
        if (fd_ >= 0) ::close(fd_);  // closing releases the lock
    }
    MachineLock(const MachineLock&) = delete;
    MachineLock& operator=(const MachineLock&) = delete;

private:
    int fd_ = -1;
};

// The scheduler for one test: the one that runs, or `cupsd -f` started here and stopped again.
class Scheduler {
public:
    // Empty when it runs; otherwise why it could not be started.
    std::string Start() {
        if (SchedulerRunning()) return {};
        if (::geteuid() != 0) return "no CUPS scheduler runs and starting one needs root";
        for (const char* path : {"/usr/sbin/cupsd", "/usr/local/sbin/cupsd"}) {
            if (::access(path, X_OK) != 0) continue;
            char* argv[] = {const_cast<char*>("cupsd"), const_cast<char*>("-f"), nullptr};
            if (posix_spawn(&pid_, path, nullptr, nullptr, argv, environ) != 0) pid_ = 0;
            break;
        }
        if (pid_ == 0) return "cupsd cannot be run (scripts/install-deps.sh installs cups)";
        if (!WaitFor(SchedulerRunning, std::chrono::seconds(20)))
            return "cupsd was started but never answered";
        return {};
    }
    ~Scheduler() {
        if (pid_ == 0) return;
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }

private:
    pid_t pid_ = 0;
};

// The driver of cups-pdf as lpinfo lists it.
std::string CupsPdfDriver() {
    std::istringstream drivers(CommandOutput("lpinfo -m 2>/dev/null"));
    for (std::string line; std::getline(drivers, line);) {
        if (line.find("CUPS-PDF") != std::string::npos) return line.substr(0, line.find(' '));
    }
    return {};
}

// Where cups-pdf puts a job of this user: its Out folder (${HOME} is the user's home) and the
// folder for anonymous jobs, from its configuration or their defaults.
std::vector<fs::path> CupsPdfFolders() {
    std::string out = "${HOME}/PDF", anonymous = "/var/spool/cups-pdf/ANONYMOUS";
    std::ifstream conf("/etc/cups/cups-pdf.conf");
    for (std::string line; std::getline(conf, line);) {
        std::istringstream words(line);
        std::string key, value;
        words >> key >> value;
        if (key == "Out") out = value;
        if (key == "AnonDirName") anonymous = value;
    }
    const passwd* user = ::getpwuid(::geteuid());
    const std::string home = user != nullptr ? user->pw_dir : "";
    if (const size_t at = out.find("${HOME}"); at != std::string::npos) out.replace(at, 7, home);
    return {out, anonymous};
}

// A PDF that cups-pdf wrote for the job since `since`, once it has stopped growing.
std::optional<fs::path> PrintedFile(const std::vector<fs::path>& folders,
                                    fs::file_time_type since) {
    for (const fs::path& folder : folders) {
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(folder, ec)) {
            const std::string name = entry.path().filename().string();
            if (name.find(kPrintJobName) == std::string::npos || entry.path().extension() != ".pdf")
                continue;
            if (entry.last_write_time(ec) < since) continue;
            const auto size = entry.file_size(ec);
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            if (size > 0 && size == fs::file_size(entry.path(), ec)) return entry.path();
        }
    }
    return std::nullopt;
}

class CupsPrint : public PrintFixture {
protected:
    void SetUp() override {
        PrintFixture::SetUp();
        if (!HaveTool("lpstat") || !HaveTool("pdftoppm"))
            FAIL() << "cups and poppler-utils are missing: run scripts/install-deps.sh";
        if (const std::string why = scheduler_.Start(); !why.empty()) GTEST_SKIP() << why;
        const std::string driver = CupsPdfDriver();
        ASSERT_FALSE(driver.empty()) << "no cups-pdf driver: run scripts/install-deps.sh";
        // The printer's own paper is Letter, so that the dialog shows it took it from CUPS.
        const std::string added = CommandOutput(std::string("lpadmin -p ") + kPrinter +
                                         " -E -v cups-pdf:/ -m " + driver +
                                         " -o media-default=na_letter_8.5x11in 2>&1 && echo added");
        if (added.find("Forbidden") != std::string::npos ||
            added.find("not authorized") != std::string::npos)
            GTEST_SKIP() << "printers cannot be added here: " << added;
        ASSERT_NE(added.find("added"), std::string::npos) << added;
        added_ = true;
    }
    void TearDown() override {
        if (added_) CommandOutput(std::string("lpadmin -x ") + kPrinter + " 2>&1");
        if (printed_) fs::remove(*printed_);
    }

    MachineLock lock_;  // first in, last out: held while the scheduler is ours
    Scheduler scheduler_;
    bool added_ = false;
    std::optional<fs::path> printed_;
};

TEST_F(CupsPrint, ThePageGoesThroughTheDialogToACupsPdfPrinter) {
    std::vector<std::string> listed;
    std::string paper;
    bool fileBoxOpen = true;
    Script s;
    s.Wait(20);
    Choose(s, ui::IDC_PRINT_PRINTER, kPrinter);
    s.Do([&] {
        auto* destinations = dynamic_cast<CComboBox*>(ui::test::Control(ui::IDC_PRINT_PRINTER));
        ASSERT_NE(destinations, nullptr);
        for (int i = 0; i < destinations->GetCount(); ++i) {
            CString text;
            destinations->GetLBText(i, text);
            listed.push_back(text.str());
        }
        auto* papers = dynamic_cast<CComboBox*>(ui::test::Control(ui::IDC_PRINT_PAPER));
        CString text;
        papers->GetLBText(papers->GetCurSel(), text);
        paper = text.str();
        fileBoxOpen = ui::test::Control(ui::IDC_PRINT_FILE)->IsWindowEnabled();
    });
    s.Click(IDOK);
    const auto since = fs::file_time_type::clock::now() - std::chrono::seconds(2);
    PrintMeasurement(nullptr);

    EXPECT_NE(std::find(listed.begin(), listed.end(), kPrinter), listed.end());
    EXPECT_EQ(listed.back(), ui::kPdfFileDestination);
    EXPECT_EQ(paper, "Letter") << "the printer's own paper";
    EXPECT_FALSE(fileBoxOpen) << "a printer needs no file name";
    EXPECT_EQ(ui::test::ActiveWindow(), nullptr) << "no message: CUPS took the job";
    EXPECT_FALSE(fs::exists(DefaultFile()));

    const std::vector<fs::path> folders = CupsPdfFolders();
    ASSERT_TRUE(WaitFor([&] { return (printed_ = PrintedFile(folders, since)).has_value(); },
                        std::chrono::seconds(60)))
        << "cups-pdf wrote nothing into " << folders[0] << " or " << folders[1]
        << "; see /var/log/cups/error_log";
    const std::string info = CommandOutput("pdfinfo " + Quoted(*printed_));
    EXPECT_NE(info.find("Pages:           1\n"), std::string::npos) << info;
    EXPECT_NE(info.find("Page size:       612 x 792 pts"), std::string::npos) << info;

    // The page came back through the driver where it was drawn.
    const gdi::Surface page = Render(*printed_, ui::kPaperLetter.pixels);
    const PageMap m = PageMap::Of(ui::kPaperLetter.pixels);
    EXPECT_TRUE(AwayFromEdges(
        ColumnLetters(page, m.X(175) + m.Pen() + 1, m.Y(644) - 2, m.Y(707) + 2),
        Runs({{'w', 2}, {'#', m.Pen()}, {'p', m.Y(672) - m.Pen() - (m.Y(644) + m.Pen())},
              {'#', m.Pen()}, {'w', m.Y(679) - m.Y(672)}, {'#', m.Pen()},
              {'p', m.Y(707) - m.Pen() - (m.Y(679) + m.Pen())}, {'#', m.Pen()}, {'w', 2}})));
    const gdi::Rect title = InkBox(page, {0, m.Y(0), page.Width(), m.Y(20)}, '#');
    EXPECT_NEAR((title.left + title.right) / 2, m.X(290), 2 * m.Pen());
    EXPECT_GT(CountLetters(page, {m.X(50), m.Y(231), m.X(551), m.Y(409)}, 't'), m.X(500) - m.X(50));
    if (HasFailure()) Keep(page, "print-cups.png");
}

// The temporary files handed to CUPS, for counting what is left behind.
int TemporaryJobFiles() {
    std::error_code ec;
    int n = 0;
    for (const auto& entry : fs::directory_iterator(fs::temp_directory_path(), ec))
        n += entry.path().filename().string().starts_with("print-job-");
    return n;
}

TEST_F(CupsPrint, APrinterThatRefusesTheJobIsReported) {
    const std::string rejected = CommandOutput(std::string("cupsreject ") + kPrinter + " 2>&1 && echo ok");
    ASSERT_NE(rejected.find("ok"), std::string::npos) << rejected;
    const int before = TemporaryJobFiles();
    std::string message;
    Script s;
    s.Wait(20);
    Choose(s, ui::IDC_PRINT_PRINTER, kPrinter);
    s.Click(IDOK).Wait(20).Do([&] { message = ui::test::ActiveMessage(); }).PressKey(VK_RETURN);
    PrintMeasurement(nullptr);
    EXPECT_EQ(message, kPageNotPrinted);
    EXPECT_EQ(TemporaryJobFiles(), before) << "the job's file is removed";
}

}  // namespace
}  // namespace print_test
