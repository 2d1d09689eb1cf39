// The window system: the message queue, painting of uncovered regions, z-order, the caption,
// idle processing and waiting in virtual time (presentation: present_test.cpp).
#include <gtest/gtest.h>

#include <vector>

#include "platform/os/clock.h"
#include "platform/ui/test_driver.h"
#include "platform/ui/ui.h"
#include "tests/ui/dialog_fixture.h"
#include "tests/support/param_name.h"

namespace {

using ui::test::Script;

// A window paints red unless a test says otherwise, so a blue pixel tells which window, or which
// later paint, put it there.
constexpr gdi::Color kRed{255, 0, 0};
constexpr gdi::Color kBlue{0, 0, 255};

// A top-level window that records what reaches it and paints in a colour of the test's choice.
class Recorder : public CWnd {
public:
    // Paint appends to paints, clips and iconicPaints together, so one index means the same
    // WM_PAINT in the three lists. The rectangles are in client coordinates.
    std::vector<CRect> paints;
    std::vector<CRect> clips;
    std::vector<UINT> commands;
    std::vector<bool> iconicPaints;
    int closes = 0;
    // Read when WM_PAINT is handled, not when the window is made. A test may set it after Make and
    // before Pump, or change it later to mark what the next paint touches.
    gdi::Color colour = kRed;

    // The rectangle is the whole window on the screen, caption included, so the client area is
    // smaller. WS_VISIBLE leaves a first paint pending as soon as this returns.
    BOOL Make(const CRect& r, DWORD extra = 0, CWnd* owner = nullptr) {
        return CreateEx(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE | extra, "Recorder", r,
                        owner);
    }
    const ui::MessageMap* GetMessageMap() const override {
        // Static, so the table is built once and shared by the Recorders; it holds member pointers
        // and no window's state.
        static const ui::MessageMap map{
            ui::OnMessage(WM_PAINT, &Recorder::Paint),
            ui::OnSysCommand(&Recorder::SysCommand),
            ui::OnMessage(WM_CLOSE, &Recorder::Close),
            ui::OnMessage(WM_USER, &Recorder::User),
        };
        return &map;
    }
    // Doubling gives an answer that neither a default of 0 nor an echo of the argument could
    // produce.
    LRESULT User(WPARAM w, LPARAM) { return static_cast<LRESULT>(w * 2); }

private:
    void Paint() {
        // Constructing the CPaintDC validates the update region. Without it WM_PAINT would stay
        // pending and be handed out again and again.
        CPaintDC dc(this);
        paints.push_back(dc.m_ps.rcPaint);
        clips.push_back(dc.ClipRect());
        iconicPaints.push_back(IsIconic());
        CRect r;
        GetClientRect(&r);
        // Fills the whole client area on purpose: the DC's clip has to confine it, and that is
        // what the pixel checks in the painting tests rely on.
        dc.FillRect(r, gdi::Brush::Solid(colour));
    }
    void SysCommand(UINT id, LPARAM l) {
        // Recorded before it is passed on, because SC_CLOSE leads through the base class to
        // WM_CLOSE and the end of the window.
        commands.push_back(id);
        CWnd::OnSysCommand(id, l);
    }
    void Close() {
        ++closes;
        Default();
    }
};

// The client rectangle starts at 0,0 of its own area; converting both corners gives screen
// coordinates for reading pixels or aiming clicks.
CRect ClientOnScreen(const CWnd& w) {
    CRect r;
    w.GetClientRect(&r);
    w.ClientToScreen(&r);
    return r;
}

// ---- The queue ---------------------------------------------------------------------------

TEST(Queue, PeekLooksWithoutRemovingAndRemoveTakes) {
    // Declared before the windows in each test, so it is destroyed after them.
    ui::test::Session session;
    Recorder w;
    w.Make({0, 0, 200, 100});
    // Handles the first paint now, so that nothing but the two posted messages is in the queue
    // below.
    ui::test::Pump();
    w.PostMessage(WM_USER + 1, 7);
    w.PostMessage(WM_USER + 2, 8);
    MSG m;
    ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(m.message, WM_USER + 1);
    // The filter range holds just the second message, so it is taken out of turn and the first one
    // stays queued for the next call.
    ASSERT_TRUE(PeekMessage(&m, nullptr, WM_USER + 2, WM_USER + 2, PM_REMOVE));
    EXPECT_EQ(m.wParam, 8u);
    ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_USER + 1);
    EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
}

TEST(Queue, PostedMessagesComeBeforeQuitAndQuitBeforePaint) {
    ui::test::Session session;
    Recorder w;
    // Not pumped afterwards: the first WM_PAINT has to be still pending when the quit has been
    // taken.
    w.Make({0, 0, 200, 100});
    w.PostMessage(WM_USER + 1);
    PostQuitMessage(4);
    MSG m;
    ASSERT_TRUE(GetMessage(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, WM_USER + 1);
    // GetMessage returns FALSE for the quit message and leaves the exit code in wParam. The quit
    // is used up by this, so the next call can reach the paint.
    EXPECT_FALSE(GetMessage(&m, nullptr, 0, 0));
    EXPECT_EQ(m.wParam, 4u);
    ASSERT_TRUE(GetMessage(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_PAINT));
    // WM_PAINT waits until BeginPaint validates.
    ASSERT_TRUE(PeekMessage(&m, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE));
    // Dispatching runs Recorder::Paint, whose CPaintDC validates the window; the peek that follows
    // therefore finds no paint.
    DispatchMessage(&m);
    EXPECT_FALSE(PeekMessage(&m, nullptr, WM_PAINT, WM_PAINT, PM_NOREMOVE));
}

TEST(Queue, SendCallsAtOnceAndMessagesForAGoneWindowAreDropped) {
    ui::test::Session session;
    Recorder w;
    w.Make({0, 0, 200, 100});
    // The result comes straight back from User, 21 * 2 = 42, with no pump in between.
    EXPECT_EQ(SendMessage(&w, WM_USER, 21, 0), 42);
    ui::test::Pump();
    w.PostMessage(WM_USER + 5);
    // The posted message is still queued at this point and must go with its window, or it would be
    // dispatched to an object that is no longer a window.
    w.DestroyWindow();
    MSG m;
    EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
}

// ---- Painting ----------------------------------------------------------------------------

TEST(Paint, AClosedDialogLeavesPaintClippedToTheAreaItUncovered) {
    ui::test::Session session;
    Recorder main;
    main.Make({0, 0, 1024, 768});
    ui::test::Pump();
    ASSERT_EQ(main.paints.size(), 1u);
    CRect client;
    main.GetClientRect(&client);
    EXPECT_EQ(main.paints[0], client);

    uitest::CTestDlg dlg;
    CRect dialogRect;
    // Queued before DoModal, which does not return until the dialog ends. The rectangle is read
    // while the dialog still exists, and the click then closes it.
    Script().Do([&] { dlg.GetWindowRect(&dialogRect); }).Click(IDCANCEL);
    // Changed after the first paint, so blue can come from nowhere but the paint that follows the
    // dialog's closing.
    main.colour = kBlue;
    ASSERT_EQ(dlg.DoModal(), IDCANCEL);
    ui::test::Pump();
    ASSERT_EQ(main.paints.size(), 2u);
    // GetWindowRect gave screen coordinates, while the recorded rectangles are relative to the
    // client area.
    CRect expected = dialogRect;
    main.ScreenToClient(&expected);
    EXPECT_EQ(main.paints[1], expected);
    EXPECT_EQ(main.clips[1], expected);
    // Only the uncovered area was painted over.
    const gdi::Surface screen = ui::CaptureScreen();
    const gdi::Point inside = ui::test::CentreOf(dialogRect);
    EXPECT_EQ(screen.Pixel(inside.x, inside.y), kBlue);
    // Two points a few pixels outside the dialog, above its top left and beyond its bottom right,
    // must keep the red of the first paint.
    EXPECT_EQ(screen.Pixel(dialogRect.left + 2, dialogRect.top - 3), kRed);
    EXPECT_EQ(screen.Pixel(dialogRect.right + 2, dialogRect.bottom + 2), kRed);
}

TEST(Paint, MovingAWindowRepaintsOnlyWhatItUncovered) {
    ui::test::Session session;
    Recorder below, above;
    below.Make({0, 0, 800, 600});
    above.Make({100, 100, 300, 200});
    ui::test::Pump();
    below.paints.clear();
    above.paints.clear();
    // The window goes from x 100..300 to 150..350 at the same height, which bares the strip
    // 100..150 by 100..200 of the window below.
    above.MoveWindow(150, 100, 200, 100);  // 50 pixels to the right
    ui::test::Pump();
    ASSERT_EQ(below.paints.size(), 1u);
    CRect expected{100, 100, 150, 200};
    below.ScreenToClient(&expected);
    EXPECT_EQ(below.paints[0], expected);
    EXPECT_TRUE(above.paints.empty());  // its pixels are kept
}

TEST(Paint, AClientDCDrawsOnTheRetainedSurface) {
    ui::test::Session session;
    Recorder w;
    w.Make({10, 10, 210, 110});
    ui::test::Pump();
    {
        CClientDC dc(&w);
        // Right and bottom are exclusive: pixel 4,4 turns blue and 5,5 stays red. No WM_PAINT is
        // involved, so the drawing has to last on the window's surface.
        dc.FillRect({0, 0, 5, 5}, gdi::Brush::Solid(kBlue));
    }
    const CRect c = ClientOnScreen(w);
    EXPECT_EQ(ui::CaptureScreen().Pixel(c.left + 4, c.top + 4), kBlue);
    EXPECT_EQ(ui::CaptureScreen().Pixel(c.left + 5, c.top + 5), kRed);
    // A captured window is measured from its own corner, which Make put at 10,10 on the screen;
    // hence the 10 taken off both coordinates.
    EXPECT_EQ(ui::CaptureWindow(w).Pixel(c.left - 10 + 4, c.top - 10 + 4), kBlue);
}

// ---- Z-order and activation ----------------------------------------------------------------

TEST(ZOrder, TopmostStaysAboveAndOwnedWindowsAboveTheirOwner) {
    ui::test::Session session;
    Recorder top, normal, owned;
    top.Make({0, 0, 300, 300});
    // With SWP_NOMOVE and SWP_NOSIZE the four zeros are ignored and just the place in the z-order
    // changes.
    top.SetWindowPos(&CWnd::wndTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    normal.Make({100, 100, 400, 400});
    normal.colour = kBlue;
    owned.Make({150, 150, 250, 250}, 0, &normal);
    owned.colour = {0, 200, 0};
    ui::test::Pump();
    // Raises the window as far as an ordinary one can go, which must still be below the topmost
    // one.
    normal.SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    ui::test::Pump();
    const gdi::Surface s = ui::CaptureScreen();
    EXPECT_EQ(s.Pixel(200, 200), kRed);  // the topmost window wins
    // 200,200 lies in all three windows, but 350,350 lies outside the 300 x 300 topmost one and
    // outside the owned one, so normal shows there.
    EXPECT_EQ(s.Pixel(350, 350), kBlue);
    top.SetWindowPos(&CWnd::wndNoTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    // Raising the owner must carry the owned window along, or 200,200 would turn blue instead of
    // green.
    normal.SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    ui::test::Pump();
    EXPECT_EQ(ui::CaptureScreen().Pixel(200, 200), (gdi::Color{0, 200, 0}));  // owned above owner
    EXPECT_EQ(ui::CaptureScreen().Pixel(120, 300), kBlue);
}

TEST(ZOrder, AHiddenWindowIsNotComposedAndUncoversWhatIsBelow) {
    ui::test::Session session;
    Recorder below, above;
    below.Make({0, 0, 400, 400});
    above.Make({50, 50, 200, 200});
    above.colour = kBlue;
    ui::test::Pump();
    EXPECT_EQ(ui::CaptureScreen().Pixel(100, 100), kBlue);
    below.paints.clear();
    above.ShowWindow(SW_HIDE);
    ui::test::Pump();
    EXPECT_EQ(ui::CaptureScreen().Pixel(100, 100), kRed);
    // The lower window is asked once to repaint the area the hidden one had covered.
    EXPECT_EQ(below.paints.size(), 1u);
}

// ---- The caption -------------------------------------------------------------------------

TEST(Caption, TheCloseBoxSendsClose) {
    ui::test::Session session;
    Recorder w;
    w.Make({100, 100, 500, 400});
    ui::test::Pump();
    ui::test::ClickAt(ui::test::CloseBoxOf(w));
    ui::test::Pump();
    // The click goes the long way: a system command first, then WM_CLOSE from its default
    // handling. A program can thus step in at either stage.
    ASSERT_EQ(w.commands, (std::vector<UINT>{SC_CLOSE}));
    EXPECT_EQ(w.closes, 1);
    EXPECT_FALSE(w.IsCreated());  // the default for a plain window is to go
}

TEST(Caption, TheCloseBoxReleasedOutsideDoesNothing) {
    ui::test::Session session;
    Recorder w;
    w.Make({100, 100, 500, 400});
    ui::test::Pump();
    const gdi::Point p = ui::test::CloseBoxOf(w);
    ui::test::Inject({backend::InputEvent::Kind::MouseDown, p, 0, 0, 0, {}});
    // The pointer leaves the box with the button still down and is released 100 pixels to the left
    // and 50 below, which must cancel the close.
    ui::test::Inject({backend::InputEvent::Kind::MouseMove, {p.x - 100, p.y + 50}, 0, 0, 0, {}});
    ui::test::Inject({backend::InputEvent::Kind::MouseUp, {p.x - 100, p.y + 50}, 0, 0, 0, {}});
    ui::test::Pump();
    EXPECT_TRUE(w.commands.empty());
}

TEST(Caption, TheSystemMenuHoldsCloseAndTheEntriesTheProgramAppends) {
    ui::test::Session session;
    Recorder w;
    w.Make({100, 100, 600, 400});
    // FALSE asks for the window's own menu to change, rather than for a reset to the default one.
    CMenu* menu = w.GetSystemMenu(FALSE);
    ASSERT_NE(menu, nullptr);
    menu->AppendMenu(MF_SEPARATOR);
    menu->AppendMenu(MF_STRING, 16, "&About Overtravel...");
    // Close, the separator and the new entry make three, so the rows clicked below are 0, 1 and 2.
    ASSERT_EQ(menu->GetMenuItemCount(), 3);
    EXPECT_EQ(menu->GetMenuItemID(0), SC_CLOSE);
    ui::test::Pump();
    ui::test::ClickAt(ui::test::SystemMenuOf(w));
    ui::test::Pump();
    EXPECT_TRUE(ui::test::SaveScreen("ui-system-menu.png"));
    ui::test::ClickAt(ui::test::SystemMenuRow(1));  // the separator: nothing
    // Nothing has reopened the menu since the click on the separator, so this works only if that
    // click left it open.
    ui::test::ClickAt(ui::test::SystemMenuRow(2));
    ui::test::Pump();
    EXPECT_EQ(w.commands, (std::vector<UINT>{16}));
    // Choosing an entry closed the menu, so it has to be opened again for the next choice.
    ui::test::ClickAt(ui::test::SystemMenuOf(w));
    ui::test::Pump();
    ui::test::ClickAt(ui::test::SystemMenuRow(0));
    ui::test::Pump();
    EXPECT_EQ(w.commands, (std::vector<UINT>{16, SC_CLOSE}));
    EXPECT_EQ(w.closes, 1);
}

TEST(Caption, APressOutsideTheOpenMenuClosesItAndIsUsedUp) {
    ui::test::Session session;
    Recorder w;
    w.Make({100, 100, 600, 400});
    ui::test::Pump();
    ui::test::ClickAt(ui::test::SystemMenuOf(w));
    ui::test::Pump();
    // Aimed at the close box because there a press that was not swallowed would show up as
    // SC_CLOSE.
    ui::test::ClickAt(ui::test::CloseBoxOf(w));
    ui::test::Pump();
    EXPECT_TRUE(w.commands.empty());
    EXPECT_TRUE(w.IsCreated());
}

TEST(Caption, AMinimisedWindowPaintsAsAnIconTileAndComesBack) {
    ui::test::Session session;
    Recorder w;
    w.Make({0, 0, 1024, 768});
    ui::test::Pump();
    w.ShowWindow(SW_MINIMIZE);
    ui::test::Pump();
    EXPECT_TRUE(w.IsIconic());
    ASSERT_FALSE(w.iconicPaints.empty());
    EXPECT_TRUE(w.iconicPaints.back());
    CRect c;
    w.GetClientRect(&c);
    // The tile is at least as wide as an icon, 32 pixels, and far narrower than the 1024 the
    // window had.
    EXPECT_LT(c.Width(), 100);
    EXPECT_GE(c.Width(), GetSystemMetrics(SM_CXICON));
    // A single click on the tile restores the window, and to the exact rectangle it had before.
    ui::test::ClickAt(ui::test::CentreOf(ClientOnScreen(w)));
    ui::test::Pump();
    EXPECT_FALSE(w.IsIconic());
    CRect back;
    w.GetWindowRect(&back);
    EXPECT_EQ(back, (CRect{0, 0, 1024, 768}));
}

// ---- Metrics -----------------------------------------------------------------------------

class Metrics : public ::testing::TestWithParam<gdi::Size> {};

TEST_P(Metrics, FollowTheScreen) {
    const gdi::Size size = GetParam();
    ui::test::Session session(size);
    EXPECT_EQ(GetSystemMetrics(SM_CXFULLSCREEN), size.cx);
    EXPECT_EQ(GetSystemMetrics(SM_CYMAXIMIZED), size.cy);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), size.cx);
    // The icon size is fixed, unlike the metrics above, which change with the screen passed to the
    // session.
    EXPECT_EQ(GetSystemMetrics(SM_CXICON), 32);
    EXPECT_EQ(GetSystemMetrics(SM_CYICON), 32);
    EXPECT_EQ(ui::CaptureScreen().Width(), size.cx);
}

INSTANTIATE_TEST_SUITE_P(Screens, Metrics,
                         ::testing::Values(gdi::Size{1024, 768}, gdi::Size{1920, 1080}),
                         testsupport::SizeName());

// ---- Idle, actions and virtual time ----------------------------------------------------------

class CountingApp : public CWinApp {
public:
    std::vector<LONG> counts;
    BOOL OnIdle(LONG count) override {
        counts.push_back(count);
        CWinApp::OnIdle(count);
        // Returns TRUE for counts 0 and 1 and FALSE for 2, which ends the idle run after three
        // calls. The base class's answer is dropped, as it would stop one call earlier.
        return count < 2;
    }
};

TEST(Idle, RunsWithCountsFromZeroUntilItHasNoMoreWork) {
    ui::test::Session session;
    CountingApp app;
    // Run returns only on a quit message, so one is arranged in virtual time before it starts.
    ui::test::After(5, [] { PostQuitMessage(0); });
    EXPECT_EQ(app.Run(), 0);
    // At least three, not exactly: messages arriving later may begin another idle run from 0.
    ASSERT_GE(app.counts.size(), 3u);
    EXPECT_EQ(app.counts[0], 0);
    EXPECT_EQ(app.counts[1], 1);
    EXPECT_EQ(app.counts[2], 2);
    CWinApp plain;
    EXPECT_TRUE(plain.OnIdle(0));
    EXPECT_FALSE(plain.OnIdle(1));
}

TEST(VirtualTime, AWaitStepsTheClockToTheNextActionInTenMillisecondSteps) {
    ui::test::Session session;
    std::vector<int64_t> steps;
    // The subscriber receives times in microseconds, whereas NowMs and At work in milliseconds.
    const int id =
        os::Clock::Subscribe([&](int64_t from, int64_t to) { steps.push_back(to - from); });
    std::vector<int64_t> ran;
    ui::test::At(35, [&] { ran.push_back(os::Clock::NowMs()); });
    // A second action for the same moment. Its negative sign tells the two apart, so the list also
    // proves they run in the order they were added.
    ui::test::At(35, [&] {
        ran.push_back(-os::Clock::NowMs());
        PostQuitMessage(0);
    });
    MSG m;
    while (GetMessage(&m, nullptr, 0, 0)) DispatchMessage(&m);
    // The callback refers to the local steps and must be gone before that vector is.
    os::Clock::Unsubscribe(id);
    EXPECT_EQ(ran, (std::vector<int64_t>{35, -35}));
    // 35 ms is reached as 10 + 10 + 10 + 5: the last step is cut short so that the clock stops
    // exactly at the action.
    EXPECT_EQ(steps, (std::vector<int64_t>{10000, 10000, 10000, 5000}));
}

TEST(VirtualTimeDeathTest, AWaitThatNothingCanEndFailsLoudly) {
    // In this style the child process runs the test afresh instead of going on from a fork, which
    // is sounder when other threads may exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The session is made inside the statement and so lives in the dying child. It has no window,
    // timer or action, so the wait could never end.
    EXPECT_DEATH(
        {
            ui::test::Session session;
            MSG m;
            GetMessage(&m, nullptr, 0, 0);
        },
        "nothing is scheduled");
}

}  // namespace
