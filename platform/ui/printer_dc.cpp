// The printer DC and what it asks of CUPS: the destinations, whether one exists, and printing a
// file on it.
#include <cups/cups.h>
#include <dlfcn.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/os/paths.h"
#include "platform/ui/print.h"

namespace {

// libcups is opened when printing first needs it. Linked at start it cost every start of the
// monitor about 8 ms, most of it its TLS library setting itself up, for a path most runs never
// take. Without it there is no printer to list, and a job on one is refused.
struct Cups {
    decltype(&cupsGetDests2) getDests2 = nullptr;
    decltype(&cupsGetNamedDest) getNamedDest = nullptr;
    decltype(&cupsFreeDests) freeDests = nullptr;
    decltype(&cupsGetOption) getOption = nullptr;
    decltype(&cupsCopyDestInfo) copyDestInfo = nullptr;
    decltype(&cupsFindDestDefault) findDestDefault = nullptr;
    decltype(&cupsFreeDestInfo) freeDestInfo = nullptr;
    decltype(&ippGetString) ippString = nullptr;
    decltype(&cupsAddOption) addOption = nullptr;
    decltype(&cupsFreeOptions) freeOptions = nullptr;
    decltype(&cupsPrintFile2) printFile2 = nullptr;
};

const Cups* OpenCups() {
    static const Cups* const cups = []() -> const Cups* {
        void* lib = dlopen("libcups.so.2", RTLD_NOW | RTLD_LOCAL);
        if (!lib) return nullptr;
        static Cups c;
        bool all = true;
        const auto take = [&](auto& fn, const char* name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(lib, name));
            all = all && fn != nullptr;
        };
        take(c.getDests2, "cupsGetDests2");
        take(c.getNamedDest, "cupsGetNamedDest");
        take(c.freeDests, "cupsFreeDests");
        take(c.getOption, "cupsGetOption");
        take(c.copyDestInfo, "cupsCopyDestInfo");
        take(c.findDestDefault, "cupsFindDestDefault");
        take(c.freeDestInfo, "cupsFreeDestInfo");
        take(c.ippString, "ippGetString");
        take(c.addOption, "cupsAddOption");
        take(c.freeOptions, "cupsFreeOptions");
        take(c.printFile2, "cupsPrintFile2");
        return all ? &c : nullptr;
    }();
    return cups;
}

}  // namespace

namespace ui {

gdi::Size PrintSetup::PagePoints() const {
    const gdi::Size p = paper.points;
    return orientation == Orientation::Portrait ? p : gdi::Size{p.cy, p.cx};
}

gdi::Size PrintSetup::PagePixels() const {
    const gdi::Size p = paper.pixels;
    return orientation == Orientation::Portrait ? p : gdi::Size{p.cy, p.cx};
}

Paper PaperOfMedia(std::string_view media) {
    std::string lower(media);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // "na_letter_8.5x11in", "Letter", "letter-borderless"; everything else is printed on A4.
    if (lower.find("letter") != std::string::npos) return kPaperLetter;
    return kPaperA4;
}

std::vector<PrinterInfo> ListPrinters() {
    std::vector<PrinterInfo> printers;
    const Cups* cups = OpenCups();
    if (!cups) return printers;
    cups_dest_t* dests = nullptr;
    const int count = cups->getDests2(CUPS_HTTP_DEFAULT, &dests);
    for (int i = 0; i < count; ++i) {
        cups_dest_t& d = dests[i];
        if (d.instance != nullptr) continue;  // instances are option sets of a printer listed too
        PrinterInfo p{d.name, d.is_default != 0, kPaperA4};
        // The user's own option first, else the printer's media-default. (The media that
        // cupsGetDestMediaDefault picks can differ from the printer's default.)
        if (const char* media = cups->getOption("media", d.num_options, d.options)) {
            p.paper = PaperOfMedia(media);
        } else if (cups_dinfo_t* info = cups->copyDestInfo(CUPS_HTTP_DEFAULT, &d)) {
            ipp_attribute_t* fallback =
                cups->findDestDefault(CUPS_HTTP_DEFAULT, &d, info, "media");
            if (const char* name = fallback ? cups->ippString(fallback, 0, nullptr) : nullptr)
                p.paper = PaperOfMedia(name);
            cups->freeDestInfo(info);
        }
        printers.push_back(std::move(p));
    }
    cups->freeDests(count, dests);
    return printers;
}

}  // namespace ui

namespace {

bool PrinterExists(const std::string& name) {
    const Cups* cups = OpenCups();
    if (!cups) return false;
    cups_dest_t* dest = cups->getNamedDest(CUPS_HTTP_DEFAULT, name.c_str(), nullptr);
    cups->freeDests(dest != nullptr ? 1 : 0, dest);
    return dest != nullptr;
}

// A file may be written where its folder exists and can be written, and where it is no folder.
bool CanWriteFile(const std::string& path) {
    if (path.empty()) return false;
    namespace fs = std::filesystem;
    std::error_code ec;
    if (fs::is_directory(path, ec)) return false;
    fs::path folder = fs::path(path).parent_path();
    if (folder.empty()) folder = ".";
    return fs::is_directory(folder, ec) && ::access(folder.c_str(), W_OK) == 0;
}

// Prints a PDF that lies in `path` on a CUPS printer; false when CUPS refuses the job.
bool PrintFile(const std::string& printer, const std::string& path, const std::string& title,
               const ui::Paper& paper) {
    const Cups* cups = OpenCups();
    if (!cups) return false;
    cups_option_t* options = nullptr;
    int count = cups->addOption("copies", "1", 0, &options);
    count = cups->addOption("media", std::string(paper.cupsMedia).c_str(), count, &options);
    const int job = cups->printFile2(CUPS_HTTP_DEFAULT, printer.c_str(), path.c_str(),
                                     title.c_str(), count, options);
    cups->freeOptions(count, options);
    return job > 0;
}

int nextJob = 1;

}  // namespace

// ---- CPrinterDC -----------------------------------------------------------------------------

CPrinterDC::CPrinterDC(ui::PrintSetup setup)
    : gdi::DC(gdi::Bitmap::Create(setup.PagePixels().cx, setup.PagePixels().cy,
                                  gdi::Color{255, 255, 255})),
      setup_(std::move(setup)) {}

int CPrinterDC::GetDeviceCaps(int index) const {
    switch (index) {
        case HORZRES: return Target()->Width();
        case VERTRES: return Target()->Height();
        case LOGPIXELSX:
        case LOGPIXELSY: return ui::kPrintDpi;
        default: return 0;
    }
}

bool CPrinterDC::CanDeliver() const {
    if (Target()->Width() <= 0 || Target()->Height() <= 0) return false;
    if (setup_.printer.empty()) return CanWriteFile(os::MapPath(setup_.file));
    return PrinterExists(setup_.printer);
}

int CPrinterDC::StartDoc(const DOCINFO& doc) {
    if (stage_ != Stage::Idle || !CanDeliver()) return SP_ERROR;
    docName_ = doc.lpszDocName;
    stage_ = Stage::Started;
    return nextJob++;
}

int CPrinterDC::StartPage() {
    if (stage_ != Stage::Started) return SP_ERROR;
    Target()->Fill(gdi::Color{255, 255, 255});
    stage_ = Stage::InPage;
    return 1;
}

int CPrinterDC::EndPage() {
    if (stage_ != Stage::InPage) return SP_ERROR;
    stage_ = Stage::Printed;
    return 1;
}

int CPrinterDC::EndDoc() {
    const Stage stage = std::exchange(stage_, Stage::Idle);
    switch (stage) {
        case Stage::Started: return 1;
        case Stage::Printed: return Deliver() ? 1 : SP_ERROR;
        default: return SP_ERROR;
    }
}

int CPrinterDC::AbortDoc() {
    stage_ = Stage::Idle;
    return 1;
}

bool CPrinterDC::Deliver() const {
    const gdi::Surface& page = *Target();
    if (setup_.printer.empty())
        return page.WritePdf(os::MapPath(setup_.file), setup_.PagePoints(), docName_);
    // CUPS takes the job from a file and holds its own copy once it has accepted it.
    std::error_code ec;
    std::filesystem::path folder = std::filesystem::temp_directory_path(ec);
    if (ec) folder = "/tmp";
    std::string temp = (folder / "print-job-XXXXXX").string();
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) return false;
    ::close(fd);
    const bool ok = page.WritePdf(temp, setup_.PagePoints(), docName_) &&
                    PrintFile(setup_.printer, temp, docName_, setup_.paper);
    std::filesystem::remove(temp, ec);
    return ok;
}
