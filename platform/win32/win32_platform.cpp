// The platform on Windows' own interfaces: the window, its message loop and move loop
// (window thread); the clock, the frames (drawn through GDI by the game thread itself),
// the sounds, and the cursor and browser requests that other threads post to the window.
#include <windows.h>
#include <windowsx.h>
#include <mmsystem.h>
#include <shellapi.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>

#include "platform/common/threaded_host.h"
#include "platform/host.h"
#include "platform/messages.h"
#include "platform/platform.h"
#include "platform/resources.h"
#include "platform/scale.h"
#include "platform/win32/win32_input.h"
#include "platform/win32/win32_internal.h"
#include "platform/win32/xinput_pads.h"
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

// The window shows every frame pixel as a scale x scale block (set before the window is made).
int scale = 1;

std::atomic<bool> minimised{false};
std::atomic<bool> active{false};

// Where on the desktop the last left press was (the message position of its
// WM_LBUTTONDOWN): the move loop carries the window on from there.
POINT pressPoint{};

// The last frame presented, for presentChanged to compare with and for the window to
// paint again when the system asks; the game thread draws with it held, the window
// thread paints with it held, so their GDI calls on the window never interleave.
std::mutex frameLock;
uint8_t shown[frameBytes];
bool frameReceived = false;

// The frame as GDI reads it: 24 bits a pixel in the order B, G, R, rows of 960 bytes
// (already a multiple of four) from the bottom up, which is exactly how the game draws.
BITMAPINFO frameFormat() {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = frameWidth;
  info.bmiHeader.biHeight = frameHeight;  // positive: bottom-up
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  return info;
}
const BITMAPINFO frameInfo = frameFormat();

// Messages translated from window messages and not yet handed out by getMessage.
std::deque<Message> pending;
// Messages the window posted to itself; handed out before any input, so the repost of a
// double-click's second press comes before the release that followed it.
std::deque<Message> posted;

XInputPads pads;

// Copies window rectangles of the last frame to dc, each frame pixel a scale x scale
// block; frameLock held. COLORONCOLOR repeats pixels: nothing is blended.
void drawRects(HDC dc, const WindowRect* rects, int count) {
  SetStretchBltMode(dc, COLORONCOLOR);
  for (int i = 0; i < count; ++i) {
    const WindowRect& r = rects[i];
    // A bottom-up bitmap's source rectangle is counted from its bottom row.
    StretchDIBits(dc, r.x, r.y, r.w, r.h, r.x / scale, frameHeight - (r.y + r.h) / scale,
                  r.w / scale, r.h / scale, shown, &frameInfo, DIB_RGB_COLORS, SRCCOPY);
  }
}

// Game thread: keeps frame when it differs from the last one (or always) and draws the
// blocks that changed; false when nothing changed.
bool handOver(const uint8_t* frame, bool always) {
  std::lock_guard g(frameLock);
  FrameChanges changes{};
  if (!takeFrame(shown, frameReceived, frame, always, changes)) return false;
  if (window != nullptr) {
    WindowRect rects[maxChangedRects];
    const int count = changedRects(changes, scale, frameWidth * scale, frameHeight * scale, rects);
    HDC dc = GetDC(window);
    drawRects(dc, rects, count);
    ReleaseDC(window, dc);
    GdiFlush();
  }
  return true;
}

// The system asks for part of the window again: the last frame, or before the first one
// the background colour.
void paint(HWND hwnd) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  {
    std::lock_guard g(frameLock);
    if (frameReceived) {
      const WindowRect whole{0, 0, frameWidth * scale, frameHeight * scale};
      drawRects(dc, &whole, 1);
    } else {
      FillRect(dc, &ps.rcPaint, background);
    }
  }
  EndPaint(hwnd, &ps);
}

void setCursorNow(Cursor shape) {
  HCURSOR cursor = LoadCursorW(nullptr, shape == Cursor::Hand ? handCursor : arrowCursor);
  // The class cursor is what the system sets whenever the pointer moves over the window;
  // setting the cursor too changes it at once.
  SetClassLongPtrW(window, GCLP_HCURSOR, reinterpret_cast<LONG_PTR>(cursor));
  POINT p;
  if (GetCursorPos(&p) && WindowFromPoint(p) == window) SetCursor(cursor);
}

LRESULT CALLBACK windowProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  translateInput(message, wParam, lParam, scale, pending);
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      const DWORD at = GetMessagePos();
      pressPoint = POINT{GET_X_LPARAM(at), GET_Y_LPARAM(at)};
      break;
    }
    case WM_SETFOCUS:
      active = true;
      break;
    case WM_KILLFOCUS:
      active = false;
      break;
    case WM_SIZE:
      minimised = wParam == SIZE_MINIMIZED;
      break;
    case WM_CLOSE:
      // The game ends itself (windowProc's answer to Close); destroyWindow destroys it.
      return 0;
    case WM_ERASEBKGND:
      return 1;  // WM_PAINT covers the whole window
    case WM_PAINT:
      paint(hwnd);
      return 0;
    case quitRequest:
      // After the messages already queued, as the loop's contract says.
      PostQuitMessage(0);
      return 0;
    case cursorRequest:
      setCursorNow(static_cast<Cursor>(wParam));
      return 0;
    case urlRequest: {
      const wchar_t* address = reinterpret_cast<const wchar_t*>(lParam);
      ShellExecuteW(hwnd, L"open", address, nullptr, nullptr, SW_SHOWNORMAL);
      delete[] address;
      return 0;
    }
    default:
      break;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

// Hands out the window's own posted messages first, then translated input; false when
// neither is waiting.
bool takeQueued(Message& message) {
  std::deque<Message>& queue = !posted.empty() ? posted : pending;
  if (queue.empty()) return false;
  message = queue.front();
  queue.pop_front();
  return true;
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
  if (pads.waitMs() == 0) pads.poll(pending);
}

}  // namespace

// ---- Any thread --------------------------------------------------------------------

// Milliseconds since the system started, to the millisecond once the timer period is
// raised (GetTickCount advances in steps of the system tick, 16 ms, too coarse for
// 10 ms frames).
uint32_t tickCount() { return timeGetTime(); }

void sleepMs(uint32_t ms) { Sleep(ms); }

void postQuit() { PostMessageW(window, quitRequest, 0, 0); }

void present(const uint8_t* frame) { handOver(frame, true); }

bool presentChanged(const uint8_t* frame) { return handOver(frame, false); }

bool windowMinimised() { return minimised; }
bool windowActive() { return active; }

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

void playSoundMemory(const uint8_t* wave, size_t) {
  // Asynchronous: a sound playing is cut off by the next. NODEFAULT: a damaged image
  // plays nothing rather than the system's beep.
  PlaySoundW(reinterpret_cast<LPCWSTR>(wave), nullptr, SND_MEMORY | SND_ASYNC | SND_NODEFAULT);
}

void playSoundResource(int id) {
  // Looked up here, not with SND_RESOURCE, which plays the default sound for a missing
  // resource, or nothing while still reporting success.
  const Resource sound = findResource(id, ResourceType::Sound);
  if (sound.data != nullptr) playSoundMemory(sound.data, sound.size);
}

void stopSound() { PlaySoundW(nullptr, nullptr, 0); }

// ---- Window thread -----------------------------------------------------------------

bool initVideo(std::string& error) {
  pending.clear();
  posted.clear();
  minimised = false;
  active = false;
  instance = GetModuleHandleW(nullptr);
  background = CreateSolidBrush(RGB(68, 106, 96));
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
  // Sleep and the multimedia clock to the millisecond: the frame loop sleeps 10 ms at a time.
  timerRaised = timeBeginPeriod(1) == TIMERR_NOERROR;
  return true;
}

Rect desktopRect() {
  // The whole desktop, taskbar included, as on Linux: the window is centred on the screen.
  RECT area{};
  if (!GetWindowRect(GetDesktopWindow(), &area)) return Rect{};
  return Rect{area.left, area.top, area.right, area.bottom};
}

void setWindowScale(int factor) { scale = std::clamp(factor, minScale, maxScale); }

bool createWindow(int x, int y, int width, int height, std::string& error) {
  window = CreateWindowExW(WS_EX_TOPMOST, className, windowTitle, WS_POPUP, x, y, width, height,
                           nullptr, nullptr, instance, nullptr);
  if (window == nullptr) {
    error = "cannot create the window (error " + std::to_string(GetLastError()) + ")";
    return false;
  }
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
    if (takeQueued(message)) return true;
    const Taken taken = dispatchOne(message);
    if (taken == Taken::Quit) return false;
    // Nothing queued: sleep until a message comes or the pads are due.
    if (taken == Taken::Nothing) {
      MsgWaitForMultipleObjectsEx(0, nullptr, pads.waitMs(), QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
  }
}

bool pollMessage(Message& message) {
  for (;;) {
    if (takeQueued(message)) return true;
    const Taken taken = dispatchOne(message);
    if (taken != Taken::Dispatched) return taken == Taken::Quit;
  }
}

void postMessage(const Message& message) { posted.push_back(message); }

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
  for (const Message& queued : pending) {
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

HWND platformWindow() { return window; }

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
  {
    std::lock_guard g(frameLock);
    window = nullptr;
    frameReceived = false;
  }
  pending.clear();
  posted.clear();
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
