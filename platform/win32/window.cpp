// The platform on Windows' own interfaces: the window, its window procedure, message loop
// and move loop on the window thread, and the requests other threads post to the window.
// Implements: initVideo, createWindow and the window's state (minimised, focus), the pump
//   (getMessage, postMessage, postQuitMessage) over the window's message queue, with the
//   pads read while it waits; the system's own move loop (only while the left button is
//   still down, else the press and its release stay a click); the clock (to the millisecond),
//   the cursor and the browser. Input is input.cpp, frames frames.cpp, sound sound.cpp,
//   pads pads.cpp, resources resources.cpp.
// Lacks: setWindowIcon's picture (the window class carries the executable's own icon).

// windows.h first: the headers below build on its types.
#include <windows.h>

#include <mmsystem.h>
#include <shellapi.h>
#include <windowsx.h>

#include <string>

#include "platform/common/message_queue.h"
#include "platform/common/threaded_host.h"
#include "platform/common/window_state.h"
#include "platform/host.h"
#include "platform/messages.h"
#include "platform/platform.h"
#include "platform/win32/win32.h"
#include "platform/window.h"
#include "resources/resource_ids.h"

namespace platform {
namespace {

constexpr wchar_t className[] = L"quobex2";
constexpr wchar_t windowTitle[] = L"Quobex 2";

// Requests of other threads, posted to the window and carried out by its procedure.
constexpr UINT quitRequest = WM_APP;
constexpr UINT cursorRequest = WM_APP + 1;  // wParam: the Cursor
constexpr UINT urlRequest = WM_APP + 2;     // lParam: the address, new[]'d UTF-16

// The system cursors IDC_ARROW and IDC_HAND by number (the IDC_ names are narrow or wide
// strings depending on UNICODE).
const wchar_t* const arrowCursor = MAKEINTRESOURCEW(32512);
const wchar_t* const handCursor = MAKEINTRESOURCEW(32649);

HINSTANCE instance = nullptr;
HWND window = nullptr;
// The window's colour before the first frame.
HBRUSH background = nullptr;
HICON bigIcon = nullptr;
HICON smallIcon = nullptr;
bool timerRaised = false;

// Where on the desktop the last left press was (the message position of its
// WM_LBUTTONDOWN): the move loop carries the window on from there.
POINT pressPoint{};

// Messages translated from window messages or posted by the window, not yet handed out.
MessageQueue messages;

XInputPads pads;

void setCursorNow(Cursor shape) {
  HCURSOR cursor = LoadCursorW(nullptr, shape == Cursor::Hand ? handCursor : arrowCursor);
  // The class cursor is what the system sets whenever the pointer moves over the window;
  // setting the cursor too changes it at once.
  SetClassLongPtrW(window, GCLP_HCURSOR, reinterpret_cast<LONG_PTR>(cursor));
  POINT p;
  if (GetCursorPos(&p) && WindowFromPoint(p) == window) SetCursor(cursor);
}

LRESULT CALLBACK windowProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  translateInput(message, wParam, lParam, messages.input);
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      const DWORD at = GetMessagePos();
      pressPoint = POINT{GET_X_LPARAM(at), GET_Y_LPARAM(at)};
      break;
    }
    case WM_SETFOCUS: setWindowActive(true); break;
    case WM_KILLFOCUS: setWindowActive(false); break;
    case WM_SIZE: setWindowMinimised(wParam == SIZE_MINIMIZED); break;
    case WM_CLOSE:
      // The game ends itself (windowProc's answer to Close); destroyWindow destroys it.
      return 0;
    case WM_QUERYENDSESSION: return TRUE;  // the game never holds up the end of a session
    case WM_ENDSESSION:
      // The system ends the process once this returns: the game ends first, its unsaved
      // records kept in the journal.
      if (wParam) common::finishGameNow();
      return 0;
    case WM_ERASEBKGND: return 1;  // WM_PAINT covers the whole window
    case WM_PAINT: paintFrame(hwnd, background); return 0;
    case quitRequest:
      // After the messages already queued, as the loop's contract says.
      PostQuitMessage(0);
      return 0;
    case cursorRequest: setCursorNow(static_cast<Cursor>(wParam)); return 0;
    case urlRequest: {
      const wchar_t* address = reinterpret_cast<const wchar_t*>(lParam);
      ShellExecuteW(hwnd, L"open", address, nullptr, nullptr, SW_SHOWNORMAL);
      delete[] address;
      return 0;
    }
    default: break;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

// Takes one window message and dispatches it (which may queue translated ones): Nothing
// when the queue was empty, Quit (with its exit code in quit) when it ends the loop.
enum class Taken { Nothing, Dispatched, Quit };
Taken dispatchOne(Message& quit) {
  MSG msg;
  if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) return Taken::Nothing;
  if (msg.message == WM_QUIT) {
    quit = Message{MessageId::Quit, static_cast<uint32_t>(msg.wParam), 0};
    return Taken::Quit;
  }
  TranslateMessage(&msg);  // typed characters come as WM_CHAR from here
  DispatchMessageW(&msg);
  return Taken::Dispatched;
}

// Reads the pads when their time has come.
void pollPadsWhenDue() {
  if (pads.waitMs() == 0) pads.poll(messages.input);
}

}  // namespace

// ---- Any thread --------------------------------------------------------------------

// Milliseconds since the system started, to the millisecond once the timer period is
// raised (GetTickCount advances in steps of the system tick, 16 ms, too coarse for
// 10 ms frames).
uint32_t tickCount() { return timeGetTime(); }

void sleepMs(uint32_t ms) { Sleep(ms); }

void postQuit() { PostMessageW(window, quitRequest, 0, 0); }

void setCursor(Cursor cursor) {
  PostMessageW(window, cursorRequest, static_cast<WPARAM>(cursor), 0);
}

void openUrl(const char* address) {
  const int length = MultiByteToWideChar(CP_UTF8, 0, address, -1, nullptr, 0);
  if (length <= 0) return;
  auto* wide = new wchar_t[static_cast<size_t>(length)];
  MultiByteToWideChar(CP_UTF8, 0, address, -1, wide, length);
  if (!PostMessageW(window, urlRequest, 0, reinterpret_cast<LPARAM>(wide))) delete[] wide;
}

// ---- Window thread -----------------------------------------------------------------

bool initVideo(std::string& error) {
  messages.clear();
  setWindowMinimised(false);
  setWindowActive(false);
  instance = GetModuleHandleW(nullptr);
  background =
      CreateSolidBrush(RGB(backgroundColour.red, backgroundColour.green, backgroundColour.blue));
  // The executable's own icon, in the sizes the system asks for.
  bigIcon = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(resource::windowIcon),
                                          IMAGE_ICON, GetSystemMetrics(SM_CXICON),
                                          GetSystemMetrics(SM_CYICON), LR_DEFAULTCOLOR));
  smallIcon = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(resource::windowIcon),
                                            IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                            GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.style = CS_DBLCLKS;
  windowClass.lpfnWndProc = windowProcedure;
  windowClass.hInstance = instance;
  windowClass.hIcon = bigIcon;
  windowClass.hIconSm = smallIcon;
  windowClass.hCursor = LoadCursorW(nullptr, arrowCursor);
  windowClass.hbrBackground = background;
  windowClass.lpszClassName = className;
  if (RegisterClassExW(&windowClass) == 0) {
    error = "cannot register the window class (error " + std::to_string(GetLastError()) + ")";
    DeleteObject(background);
    background = nullptr;
    return false;
  }
  // Sleep and the multimedia clock to the millisecond: the host waits between frames for as
  // long as each frame asks (sleepMs), 10 ms at a time in play.
  timerRaised = timeBeginPeriod(1) == TIMERR_NOERROR;
  return true;
}

Rect desktopRect() {
  // The whole desktop, taskbar included, as on Linux: the window is centred on the screen.
  RECT area{};
  if (!GetWindowRect(GetDesktopWindow(), &area)) return Rect{};
  return Rect{area.left, area.top, area.right, area.bottom};
}

bool createWindow(int x, int y, int width, int height, std::string& error) {
  window = CreateWindowExW(WS_EX_TOPMOST, className, windowTitle, WS_POPUP, x, y, width, height,
                           nullptr, nullptr, instance, nullptr);
  if (window == nullptr) {
    error = "cannot create the window (error " + std::to_string(GetLastError()) + ")";
    return false;
  }
  setFrameWindow(window);
  pads.open();
  return true;
}

// The class already carries the executable's icon group, drawn for every size the system
// shows; a picture scaled from one size would only be worse.
void setWindowIcon(const uint8_t*, int, int) {}

void showWindow() {
  ShowWindow(window, SW_SHOW);
  UpdateWindow(window);
}

Rect windowRect() {
  RECT r{};
  GetWindowRect(window, &r);
  return Rect{r.left, r.top, r.right, r.bottom};
}

bool getMessage(Message& message) {
  for (;;) {
    pollPadsWhenDue();
    if (messages.take(message)) return true;
    const Taken taken = dispatchOne(message);
    if (taken == Taken::Quit) return false;
    // Nothing queued: sleep until a message comes or the pads are due.
    if (taken == Taken::Nothing) {
      MsgWaitForMultipleObjectsEx(0, nullptr, pads.waitMs(), QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
  }
}

void postMessage(const Message& message) { messages.posted.push_back(message); }

// Two threads, as every desktop platform runs the game (platform/common/threaded_host.h).
int runHost(const Host& host) { return common::runThreadedHost(host); }

void postQuitMessage(int exitCode) { PostQuitMessage(exitCode); }

bool runMoveLoop() {
  // The system's move loop ends when the left button comes up. Started after the release
  // (a tap whose release is already queued) it would carry the window with no button down
  // until the next click, so then the release goes to the screens instead. The left button
  // is the physical right one when the buttons are swapped.
  const int left = GetSystemMetrics(SM_SWAPBUTTON) != 0 ? VK_RBUTTON : VK_LBUTTON;
  MSG release;
  if ((GetAsyncKeyState(left) & 0x8000) == 0 ||
      PeekMessageW(&release, window, WM_LBUTTONUP, WM_LBUTTONUP, PM_NOREMOVE)) {
    return false;
  }
  for (const Message& queued : messages.input) {
    if (queued.id == MessageId::LButtonUp) return false;
  }
  // The loop moves the window with the pointer from where the pointer is now; the window
  // first goes as far as the pointer went since the press, so the whole drag counts.
  const DWORD at = GetMessagePos();
  RECT r;
  if (GetWindowRect(window, &r)) {
    SetWindowPos(window, nullptr, r.left + GET_X_LPARAM(at) - pressPoint.x,
                 r.top + GET_Y_LPARAM(at) - pressPoint.y, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  // The move loop keeps the release. The game thread draws on meanwhile: it needs nothing
  // of this thread.
  SendMessageW(window, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, static_cast<LPARAM>(at));
  return true;
}

void minimiseWindow() { ShowWindow(window, SW_MINIMIZE); }

void hideWindow() {
  if (window != nullptr) ShowWindow(window, SW_HIDE);
}

void destroyWindow() {
  pads.close();
  stopSound();
  if (window != nullptr) {
    // Addresses still waiting to be opened were allocated for the window thread.
    MSG msg;
    while (PeekMessageW(&msg, window, urlRequest, urlRequest, PM_REMOVE)) {
      delete[] reinterpret_cast<wchar_t*>(msg.lParam);
    }
    DestroyWindow(window);
  }
  setFrameWindow(nullptr);
  window = nullptr;
  messages.clear();
  UnregisterClassW(className, instance);
  if (background != nullptr) DeleteObject(background);
  if (bigIcon != nullptr) DestroyIcon(bigIcon);
  if (smallIcon != nullptr) DestroyIcon(smallIcon);
  background = nullptr;
  bigIcon = smallIcon = nullptr;
  if (timerRaised) timeEndPeriod(1);
  timerRaised = false;
}

}  // namespace platform
