/*
 * Gives each windowed control a Qt widget and the behaviour of a Win32 window: handle, styles,
 * messages, focus, child layout and painting. Qt events reach QtEvent through WidgetHost or
 * WidgetFilter and become messages or go to the input router; Dispatch then turns messages into
 * handler calls, layout answers and painting. Drawing lands in a back buffer image, which
 * PaintEvent copies to the widget. Geometry flows both ways: BoundsChanged pushes a control's
 * bounds to the widget, QtEvent takes over what the window system did to a top-level, and FApplied
 * tells the two apart. The free functions at the end reach the same controls by handle.
 */
#include "TWinControl.h"

#include "DeviceContext.h"
#include "Gdi.h"
#include "HandleTable.h"
#include "InputState.h"
#include "PaintEventScope.h"
#include "SysUtils.h"
#include "TApplication.h"
#include "TCanvas.h"
#include "TForm.h"
#include "WidgetHost.h"

#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QWidget>

#include <algorithm>
#include <stdexcept>

namespace uidetail {

WidgetHost::WidgetHost(TWinControl* control) : m_control(control) {}

// An event that QtEvent does not take, or that arrives with no control set, gets Qt's default
// handling. QtEvent returns false for moves and resizes it has processed, so Qt sees those as
// well.
bool WidgetHost::event(QEvent* e) {
  if (m_control) {
    bool taken = false;
    SafeCall(m_control, [&] { taken = m_control->QtEvent(e); });
    if (taken) return true;
  }
  return QWidget::event(e);
}

void WidgetHost::paintEvent(QPaintEvent*) {
  if (m_control) SafeCall(m_control, [&] { m_control->PaintEvent(); });
}

namespace {

// Hands the events of a widget that a subclass made itself to its control.
class WidgetFilter : public QObject {
public:
  explicit WidgetFilter(TWinControl* control) : m_control(control) {}
  // Returning true keeps the event from the widget. QtEvent has no case for paint events, so a
  // widget taken over from Qt goes on drawing itself and the back buffer is not copied onto it.
  bool eventFilter(QObject*, QEvent* e) override {
    bool taken = false;
    SafeCall(m_control, [&] { taken = m_control->QtEvent(e); });
    return taken;
  }

private:
  TWinControl* m_control;
};

}  // namespace
}  // namespace uidetail

using uidetail::WidgetHost;

// The widget starts without a parent, as a window of its own; SetParent later places it inside the
// parent's widget.
TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner), FWidget(new WidgetHost(this)) { InitWidget(); }

TWinControl::TWinControl(TComponent* AOwner, QWidget* Widget) : TControl(AOwner), FWidget(Widget) {
  // Must be set before InitWidget, which gives the opaque, no-background attributes only to an own
  // widget. A foreign widget still needs Qt to clear its background.
  FOwnWidget = false;
  auto* filter = new uidetail::WidgetFilter(this);
  filter->setParent(Widget);  // goes with the widget
  Widget->installEventFilter(filter);
  InitWidget();
}

void TWinControl::InitWidget() {
  // Links the widget back to its control. The pointer is stored as void*, so whoever reads it must
  // cast it to TWinControl* and not to a derived class. The destructor clears it.
  FWidget->setProperty("xlumo.control", QVariant::fromValue<void*>(this));
  // The focus is ours to keep: Qt moves it neither on clicks nor on Tab.
  FWidget->setFocusPolicy(Qt::NoFocus);
  // Without tracking, Qt reports mouse moves only while a button is held down.
  FWidget->setMouseTracking(true);
  FWidget->setAttribute(Qt::WA_Hover, false);
  if (FOwnWidget) {
    // The back buffer covers the whole widget.
    FWidget->setAttribute(Qt::WA_OpaquePaintEvent);
    FWidget->setAttribute(Qt::WA_NoSystemBackground);
  }
}

// The widget is deleted last, because the focus check, the children and the contexts are all dealt
// with while it still exists.
TWinControl::~TWinControl() {
  // Focus leaves the window while the chain up to its top-level still exists, so no
  // top-level keeps a focus pointer into the tree that goes now.
  if (QWidget* focus = FWidget->window()->focusWidget(); focus && (focus == FWidget || FWidget->isAncestorOf(focus)))
    focus->clearFocus();
  // Children go first, while every parent still exists; each leaves FControls as it goes.
  while (!FControls.empty()) FControls.back()->Free();
  // Contexts still out draw nowhere from now on.
  for (DeviceContext* dc : FDeviceContexts) dc->Unbind();
  // The canvas draws into FBuffer, so it goes while that image is still there.
  FCanvas.reset();
  uidetail::ForgetControl(this);
  if (FHandle) uidetail::UnregisterWindow(FHandle);
  FHandle = nullptr;
  FWidget->setProperty("xlumo.control", QVariant());
  // Deleting a widget can send it further events. The way back to this half-destroyed control is
  // therefore cut first, by Detach for an own host and by removing the filter for a foreign
  // widget.
  if (FOwnWidget) {
    static_cast<WidgetHost*>(FWidget)->Detach();
  } else {
    for (QObject* child : FWidget->children())
      if (auto* filter = dynamic_cast<uidetail::WidgetFilter*>(child)) FWidget->removeEventFilter(filter);
  }
  delete FWidget;
}

QWidget* TWinControl::Widget() const { return FWidget; }

// Asking for the handle creates it on first use, and with it the windows of the visible children.
// Code that must not cause this tests HandleAllocated instead.
HWND TWinControl::Handle() {
  if (!FHandle) CreateWnd();
  return FHandle;
}

void TWinControl::CreateParams(TCreateParams& Params) {
  Params.Caption = Caption();
  Params.Style = (Parent() ? WS_CHILD | WS_CLIPSIBLINGS : WS_POPUP) | WS_CLIPCHILDREN;
  if (FTabStop) Params.Style |= WS_TABSTOP;
  if (!Enabled()) Params.Style |= WS_DISABLED;
  Params.ExStyle = 0;
  Params.WindowClassStyle = CS_VREDRAW | CS_HREDRAW | ((ControlStyle & csDoubleClicks) ? static_cast<DWORD>(CS_DBLCLKS) : 0u);
  Params.X = Left();
  Params.Y = Top();
  Params.Width = Width();
  Params.Height = Height();
  // Takes the parent's handle only if it already exists. Calling Handle() here would create the
  // parent's window as a side effect.
  Params.WndParent = Parent() && Parent()->HandleAllocated() ? Parent()->FHandle : nullptr;
  Params.WinClassName = ClassName();
}

// Serves both the first creation and RecreateWnd. With a handle already present only the styles
// and margins are worked out again; the handle keeps its value and the children are left alone.
// FCreatingWnd stops recursion: if CreateParams asks for Handle() during the first creation, it
// gets null.
void TWinControl::CreateWnd() {
  if (FCreatingWnd) return;
  FCreatingWnd = true;
  TCreateParams params;
  CreateParams(params);
  FStyle = params.Style;
  FExStyle = params.ExStyle;
  const bool created = !FHandle;
  if (created)
    FHandle = uidetail::RegisterWindow(this, params.WinClassName.empty() ? ClassName() : params.WinClassName,
                                       Caption(), IsTopLevelWindow());
  FCreatingWnd = false;
  // Comes after the handle and styles are set, so that a WM_NCCALCSIZE handler can read both.
  UpdateMargins();
  // The windows of the visible children are made with their parent's.
  if (created)
    for (TControl* c : std::vector<TControl*>(FControls))
      if (auto* w = dynamic_cast<TWinControl*>(c))
        if (w->Visible()) w->HandleNeeded();
}

void TWinControl::RecreateWnd() {
  if (!FHandle) return;
  CreateWnd();
  Invalidate();
}

TWinControl* TWinControl::FindControl(HWND Handle) { return uidetail::ControlOf(Handle); }

TControl* TWinControl::Controls(int Index) const {
  if (Index < 0 || Index >= ControlCount()) throw std::out_of_range("TWinControl::Controls");
  return FControls[static_cast<size_t>(Index)];
}

// A control counts as containing itself, and null is contained nowhere. SetParent uses this to
// refuse a parent that lies inside the control, which would close the parent chain into a loop.
bool TWinControl::ContainsControl(const TControl* Control) const {
  for (const TControl* c = Control; c; c = c->Parent())
    if (c == this) return true;
  return false;
}

// The end of FControls is the front of the z-order, since painting runs from the first entry and
// hit testing from the last. A new child is thus topmost, and last in the tab order.
void TWinControl::InsertControl(TControl* AControl) {
  FControls.push_back(AControl);
  AControl->AssignParent(this);
  if (auto* w = dynamic_cast<TWinControl*>(AControl)) FTabList.push_back(w);
  if (AControl->Align() != alNone) Realign();
  AControl->Invalidate();
}

void TWinControl::RemoveControl(TControl* AControl) {
  AControl->Invalidate();
  FControls.erase(std::remove(FControls.begin(), FControls.end(), AControl), FControls.end());
  FTabList.erase(std::remove(FTabList.begin(), FTabList.end(), AControl), FTabList.end());
  if (AControl->Parent() == this) AControl->AssignParent(nullptr);
  // The control has left FControls by now, so its former siblings spread into the space it held.
  if (AControl->Align() != alNone) Realign();
}

// Reorders FControls for every kind of child, and the Qt stacking too for one with a widget.
// FTabList is not touched, so the tab order stays as it was.
void TWinControl::MoveInZOrder(TControl* Control, bool ToFront) {
  auto it = std::find(FControls.begin(), FControls.end(), Control);
  if (it == FControls.end()) return;
  FControls.erase(it);
  if (ToFront)
    FControls.push_back(Control);
  else
    FControls.insert(FControls.begin(), Control);
  if (auto* w = dynamic_cast<TWinControl*>(Control)) {
    if (ToFront)
      w->Widget()->raise();
    else
      w->Widget()->lower();
  }
  Control->Invalidate();
}

// Finds the topmost direct child at Pos, given in client coordinates; it does not descend into
// that child. For a child at Left 10, Top 20, the point (15, 25) becomes (5, 5) for the mask or
// hit test.
TControl* TWinControl::ControlAtPos(const TPoint& Pos, bool AllowDisabled, bool AllowWinControls) const {
  for (auto it = FControls.rbegin(); it != FControls.rend(); ++it) {
    TControl* c = *it;
    auto* w = dynamic_cast<TWinControl*>(c);
    if ((w && !AllowWinControls) || !c->Visible() || (!c->Enabled() && !AllowDisabled)) continue;
    if (!c->BoundsRect().Contains(Pos)) continue;
    const TPoint local(Pos.x - c->Left(), Pos.y - c->Top());
    if (w) {
      const QRegion mask = w->Widget()->mask();
      // An empty region means that no mask is set, so the whole rectangle counts as a hit.
      if (!mask.isEmpty() && !mask.contains(QPoint(local.x, local.y))) continue;
    } else if (c->Perform(CM_HITTEST, 0, MAKELPARAM(local.x, local.y)) == 0) {
      continue;  // lets the mouse through to what lies beneath
    }
    return c;
  }
  return nullptr;
}

void TWinControl::SetParent(TWinControl* AParent) {
  if (AParent == Parent()) return;
  if (AParent == this || (AParent && ContainsControl(AParent)))
    throw std::invalid_argument("A control cannot be placed inside itself");
  TControl::SetParent(AParent);
  // Qt hides a widget when its parent changes, which is why UpdateWidgetVisibility has to follow
  // below.
  FWidget->setParent(AParent ? AParent->Widget() : nullptr, AParent ? Qt::Widget : Qt::Window);
  if (FHandle) uidetail::SetWindowTopLevel(FHandle, IsTopLevelWindow());
  // Forgets the last placement so that PlaceWidget sets the geometry again even if the numbers are
  // unchanged: they now count from a different parent.
  FApplied = TRect();
  PlaceWidget();
  UpdateWidgetVisibility();
  if (AParent && AParent->HandleAllocated() && Showing()) HandleNeeded();
}

// The margins come off the full width, so 100 with margins of 2 on both sides leaves 96. Margins
// wider than the control give 0, not a negative size.
int TWinControl::ClientWidth() const { return std::max(0, Width() - FMargins.left - FMargins.right); }

int TWinControl::ClientHeight() const { return std::max(0, Height() - FMargins.top - FMargins.bottom); }

// Only the top-level asks Qt for a screen position. Every level below adds its own Left and Top
// and its margins to the parent's client origin.
TPoint TWinControl::ClientOrigin() const {
  if (!Parent()) {
    const QPoint g = FWidget->mapToGlobal(QPoint(FMargins.left, FMargins.top));
    return TPoint(g.x(), g.y());
  }
  const TPoint p = Parent()->ClientOrigin();
  return TPoint(p.x + Left() + FMargins.left, p.y + Top() + FMargins.top);
}

// Bounds count from the parent's client area, but Qt counts from the corner of the parent's
// widget, so the parent's margins are added. With Left 10 and a parent margin of 2 the widget sits
// at x 12. Both edges shift alike, so the size stays the same.
TRect TWinControl::WidgetRect() const {
  TRect r = BoundsRect();
  if (Parent()) {
    const TRect m = Parent()->FMargins;
    r = TRect(r.left + m.left, r.top + m.top, r.right + m.left, r.bottom + m.top);
  }
  return r;
}

void TWinControl::PlaceWidget() {
  const TRect r = WidgetRect();
  if (r == FApplied) return;
  // Recorded before Qt is called, because the resulting Move or Resize event may arrive during the
  // call. QtEvent compares against this value to recognise the echo.
  FApplied = r;
  // A control of size 0 keeps that size in its bounds while its widget gets 1 pixel. QtEvent knows
  // this case and does not take the 1 back as the control's size.
  const int w = std::max(1, r.Width());
  const int h = std::max(1, r.Height());
  // For a window, move sets the position with its frame included, which is also what pos() reports
  // in QtEvent. setGeometry would leave the frame out and the two would disagree.
  if (FWidget->isWindow()) {
    FWidget->move(r.left, r.top);
    FWidget->resize(w, h);
  } else {
    FWidget->setGeometry(r.left, r.top, w, h);
  }
}

// Sends the whole window rectangle through WM_NCCALCSIZE and takes what the handler cut off as the
// margins. If a width of 100 comes back as 2 to 98, left and right are 2 each. The default handler
// changes nothing, which gives margins of 0.
void TWinControl::UpdateMargins() {
  RECT r{0, 0, Width(), Height()};
  Perform(WM_NCCALCSIZE, 0, reinterpret_cast<LPARAM>(&r));
  const TRect m(std::max<LONG>(0, r.left), std::max<LONG>(0, r.top), std::max<LONG>(0, Width() - r.right),
                std::max<LONG>(0, Height() - r.bottom));
  if (m == FMargins) return;
  FMargins = m;
  // The children's bounds have not changed, but their widgets are offset by these margins and must
  // move along.
  for (TControl* c : FControls)
    if (auto* w = dynamic_cast<TWinControl*>(c)) w->PlaceWidget();
  Realign();
}

void TWinControl::BoundsChanged(bool Resized) {
  // Read before PlaceWidget overwrites FApplied; the comparison further down decides whether
  // WM_MOVE is due.
  const TPoint oldOrigin(FApplied.left, FApplied.top);
  PlaceWidget();
  UpdateWidgetVisibility();
  if (Resized) {
    if (FHandle) UpdateMargins();
    AnchorChildren(FLastClientWidth, FLastClientHeight);
    Realign();
    // Sent after anchoring and aligning, so a WM_SIZE handler finds the children already laid out
    // for the new size.
    Perform(WM_SIZE, 0, MAKELPARAM(ClientWidth(), ClientHeight()));
  }
  if (oldOrigin != TPoint(FApplied.left, FApplied.top)) {
    const TPoint p = Parent() ? TPoint(Left() + FMargins.left, Top() + FMargins.top) : ClientOrigin();
    Perform(WM_MOVE, 0, MAKELPARAM(p.x, p.y));
  }
  TControl::BoundsChanged(Resized);
}

// Carries a change of the client size over to the anchored children. If the width grows from 200
// to 250, a child anchored left and right gets 50 wider, one anchored only right moves 50 to the
// right, and one without akRight stays. Height works the same way with top and bottom.
void TWinControl::AnchorChildren(int OldWidth, int OldHeight) {
  const int dw = ClientWidth() - OldWidth;
  const int dh = ClientHeight() - OldHeight;
  // Stored before any child is moved, so a nested call from a child's SetBounds measures a
  // difference of 0 and does not apply the change twice.
  FLastClientWidth = ClientWidth();
  FLastClientHeight = ClientHeight();
  if (dw == 0 && dh == 0) return;
  for (TControl* c : std::vector<TControl*>(FControls)) {
    if (c->Align() != alNone) continue;
    const TAnchors a = c->Anchors();
    int l = c->Left(), t = c->Top(), w = c->Width(), h = c->Height();
    if (a & akRight) {
      if (a & akLeft) w += dw;
      else l += dw;
    }
    if (a & akBottom) {
      if (a & akTop) h += dh;
      else t += dh;
    }
    if (l != c->Left() || t != c->Top() || w != c->Width() || h != c->Height()) c->SetBounds(l, t, w, h);
  }
}

void TWinControl::Realign() {
  TRect r = ClientRect();
  AlignControls(nullptr, r);
}

// Hands out Rect side by side: top, bottom, left, right, then the rest to alClient. In a client
// area of 200 by 100, an alTop child of height 20 and an alLeft child of width 50 leave 150 by 80
// at (50, 20). Rect returns what is left. FAligning makes nested calls return at once, since the
// SetBounds calls here can ask for another Realign.
void TWinControl::AlignControls(TControl*, TRect& Rect) {
  if (FAligning) return;
  FAligning = true;
  const TAlign order[] = {alTop, alBottom, alLeft, alRight, alClient};
  for (TAlign a : order) {
    std::vector<TControl*> list;
    for (TControl* c : FControls)
      if (c->Align() == a && c->Visible()) list.push_back(c);
    // The child nearest the edge goes first, so the visible order among children of one alignment
    // is kept. For alBottom that is the one with the lowest bottom edge. Ties keep the order of
    // FControls.
    std::stable_sort(list.begin(), list.end(), [a](TControl* x, TControl* y) {
      switch (a) {
        case alTop: return x->Top() < y->Top();
        case alBottom: return x->Top() + x->Height() > y->Top() + y->Height();
        case alLeft: return x->Left() < y->Left();
        case alRight: return x->Left() + x->Width() > y->Left() + y->Width();
        default: return false;
      }
    });
    for (TControl* c : list) {
      const int w = std::max<LONG>(0, Rect.Width());
      const int h = std::max<LONG>(0, Rect.Height());
      switch (a) {
        case alTop:
          c->SetBounds(Rect.left, Rect.top, w, c->Height());
          // Reads the height again after SetBounds, so a child that settles on another height
          // still takes up exactly the space it has.
          Rect.top += c->Height();
          break;
        case alBottom:
          c->SetBounds(Rect.left, Rect.bottom - c->Height(), w, c->Height());
          Rect.bottom -= c->Height();
          break;
        case alLeft:
          c->SetBounds(Rect.left, Rect.top, c->Width(), h);
          Rect.left += c->Width();
          break;
        case alRight:
          c->SetBounds(Rect.right - c->Width(), Rect.top, c->Width(), h);
          Rect.right -= c->Width();
          break;
        // Nothing is taken off Rect here, so several alClient children all get the same area and
        // lie on top of each other.
        default:
          c->SetBounds(Rect.left, Rect.top, w, h);
      }
    }
  }
  FAligning = false;
}

// A handle is made only once the parent has one; until then the parent's CreateWnd will make it
// together with its own.
void TWinControl::VisibleChanged() {
  UpdateWidgetVisibility();
  if (Visible() && Showing() && (!Parent() || Parent()->HandleAllocated())) HandleNeeded();
}

// Our own widgets stay enabled for Qt: this layer decides where the input of a disabled
// control goes. A widget taken over from Qt is disabled for real.
void TWinControl::EnabledChanged() {
  if (!FOwnWidget) FWidget->setEnabled(Enabled());
}

void TWinControl::UpdateWidgetVisibility() {
  // Without a parent only pop-up windows (hints, outlines) appear on their own.
  FWidget->setVisible(Visible() && (Parent() || IsPopupWindow()));
}

void TWinControl::TextChanged() {
  if (FHandle) uidetail::SetWindowCaption(FHandle, Caption());
  if (FWidget->isWindow()) FWidget->setWindowTitle(QString::fromStdString(Caption()));
}

// Keeps WS_TABSTOP in FStyle in step, so that the style reflects the change without the window
// being recreated.
void TWinControl::SetTabStop(bool Value) {
  if (Value == FTabStop) return;
  FTabStop = Value;
  if (Value)
    FStyle |= WS_TABSTOP;
  else
    FStyle &= ~static_cast<DWORD>(WS_TABSTOP);
  Perform(CM_TABSTOPCHANGED);
}

int TWinControl::TabOrder() const {
  if (!Parent()) return -1;
  const auto& list = Parent()->FTabList;
  const auto it = std::find(list.begin(), list.end(), this);
  return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

void TWinControl::SetTabOrder(int Value) {
  if (!Parent()) return;
  auto& list = Parent()->FTabList;
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  // The control is already out of the list, so the range ends at the count of the others. With
  // three controls, a Value of 5 becomes 2, the last place.
  const int at = std::clamp(Value, 0, static_cast<int>(list.size()));
  list.insert(list.begin() + at, this);
}

// A hidden or disabled ancestor is enough to refuse the focus, not just the control's own state.
bool TWinControl::CanFocus() const {
  for (const TControl* c = this; c; c = c->Parent())
    if (!c->Visible() || !c->Enabled()) return false;
  return true;
}

bool TWinControl::Focused() const { return uidetail::FocusedControl() == this; }

// Throws when the control cannot take the focus. The free function SetFocus with a handle leaves
// the focus where it is in that case.
void TWinControl::SetFocus() {
  if (!CanFocus()) throw Exception("Cannot focus a disabled or invisible window");
  uidetail::FocusControl(this);
}

// Depth first: each control is followed by everything inside it before its next sibling. Nothing
// is filtered here; FindNextControl does that.
void TWinControl::GetTabOrderList(std::vector<TWinControl*>& List) const {
  for (TWinControl* w : FTabList) {
    List.push_back(w);
    w->GetTabOrderList(List);
  }
}

// Walks the flattened tab list in a circle from CurControl and returns the first control that can
// take the focus and passes the checks asked for. CheckParent limits the result to direct
// children. Null means that no other control qualifies.
TWinControl* TWinControl::FindNextControl(TWinControl* CurControl, bool GoForward, bool CheckTabStop,
                                          bool CheckParent) const {
  std::vector<TWinControl*> list;
  GetTabOrderList(list);
  if (list.empty()) return nullptr;
  const int n = static_cast<int>(list.size());
  int start = -1;
  for (int i = 0; i < n; ++i)
    if (list[static_cast<size_t>(i)] == CurControl) start = i;
  // When CurControl is not in the list, the start is chosen so that the first step lands on an
  // end. With 4 entries, forward starts at 3 and first tries 0; backward starts at 0 and first
  // tries 3.
  if (start < 0) start = GoForward ? n - 1 : 0;
  int i = start;
  for (int k = 0; k < n; ++k) {
    i = GoForward ? (i + 1) % n : (i + n - 1) % n;
    TWinControl* c = list[static_cast<size_t>(i)];
    if (c == CurControl) break;
    if (c->CanFocus() && (!CheckTabStop || c->TabStop()) && (!CheckParent || c->Parent() == this)) return c;
  }
  return nullptr;
}

void TWinControl::SelectNext(TWinControl* CurControl, bool GoForward, bool CheckTabStop) {
  // Without the tab stop check the search stays among the direct children; with it, nested
  // controls count too.
  if (TWinControl* next = FindNextControl(CurControl, GoForward, CheckTabStop, !CheckTabStop)) next->SetFocus();
}

// Offers the message to the children in turn until one answers with a nonzero Result. The loop
// runs over a copy, since a handler may add, remove or reorder children and so change FControls.
void TWinControl::Broadcast(TMessage& Message) {
  for (TControl* c : std::vector<TControl*>(FControls)) {
    Message.Result = c->Perform(Message.Msg, Message.WParam, Message.LParam);
    if (Message.Result != 0) return;
  }
}

// Exceptions from message handling end here and go to the application, so the caller does not see
// them.
void TWinControl::MainWndProc(TMessage& Message) {
  try {
    WndProc(Message);
  } catch (...) {
    Application->HandleException(this);
  }
}

void TWinControl::KeyDown(WORD& Key, TShiftState Shift) {
  if (OnKeyDown) OnKeyDown(this, Key, Shift);
}

void TWinControl::KeyUp(WORD& Key, TShiftState Shift) {
  if (OnKeyUp) OnKeyUp(this, Key, Shift);
}

void TWinControl::KeyPress(char32_t& Key) {
  if (OnKeyPress) OnKeyPress(this, Key);
}

void TWinControl::DoEnter() {
  if (OnEnter) OnEnter(this);
}

void TWinControl::DoExit() {
  if (OnExit) OnExit(this);
}

void TWinControl::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case CN_KEYDOWN:
    // Decides before normal key handling whether the form takes the key. Result 1 means it was
    // taken; 0 lets it go on to the control.
    case CN_KEYUP: {
      Message.Result = 0;
      if (Message.Msg == CN_KEYUP) return;
      UINT mask = 0;
      switch (Message.WParam) {
        case VK_TAB: mask = DLGC_WANTTAB; break;
        case VK_LEFT:
        case VK_RIGHT:
        case VK_UP:
        case VK_DOWN: mask = DLGC_WANTARROWS; break;
        case VK_RETURN:
        case VK_EXECUTE:
        case VK_ESCAPE:
        case VK_CANCEL: mask = DLGC_WANTALLKEYS; break;
        default: break;
      }
      // The mask is the answer with which a control claims this key. If Tab is pressed and
      // WM_GETDLGCODE lacks DLGC_WANTTAB, the form gets CM_DIALOGKEY. Keys with a mask of 0 skip
      // the form altogether.
      if (mask && !(static_cast<UINT>(Perform(WM_GETDLGCODE)) & mask))
        if (TForm* form = GetParentForm(this))
          if (form->Perform(CM_DIALOGKEY, Message.WParam, Message.LParam) != 0) Message.Result = 1;
      return;
    }
    case CN_CHAR:
      Message.Result = 0;
      if (!(static_cast<UINT>(Perform(WM_GETDLGCODE)) & DLGC_WANTCHARS))
        if (TForm* form = GetParentForm(this))
          if (form->Perform(CM_DIALOGCHAR, Message.WParam, Message.LParam) != 0) Message.Result = 1;
      return;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP: {
      const bool down = Message.Msg == WM_KEYDOWN || Message.Msg == WM_SYSKEYDOWN;
      WORD key = static_cast<WORD>(Message.WParam);
      const TShiftState shift = uidetail::MessageModifiers();
      TForm* form = GetParentForm(this);
      // A form with KeyPreview sees the key before the control and can swallow it by setting it to
      // 0. The form itself is left out, or its handler would run twice for one key.
      if (form && form != static_cast<TControl*>(this) && form->KeyPreview) {
        if (down)
          form->KeyDown(key, shift);
        else
          form->KeyUp(key, shift);
      }
      if (key != 0) {
        if (down)
          KeyDown(key, shift);
        else
          KeyUp(key, shift);
      }
      // Hands a changed key back to the sender. Result is 1 when a handler set the key to 0, which
      // marks it as used up.
      Message.WParam = key;
      Message.Result = key == 0;
      return;
    }
    case WM_CHAR:
    case WM_SYSCHAR: {
      char32_t key = static_cast<char32_t>(Message.WParam);
      TForm* form = GetParentForm(this);
      if (form && form != static_cast<TControl*>(this) && form->KeyPreview) form->KeyPress(key);
      if (key != 0) KeyPress(key);
      Message.WParam = key;
      Message.Result = key == 0;
      return;
    }
    case WM_GETDLGCODE:
      Message.Result = 0;
      return;
    case WM_SETFOCUS:
      if (TForm* form = GetParentForm(this)) uidetail::SetFocusedControl(form, this);
      return;
    case WM_KILLFOCUS:
      return;
    case CM_ENTER:
      DoEnter();
      return;
    case CM_EXIT:
      DoExit();
      return;
    case CM_DIALOGKEY:
    case CM_DIALOGCHAR:
    case CM_FOCUSCHANGED:
      // A windowed child that leaves these messages to this method broadcasts them in turn, so
      // they travel down the tree until someone answers.
      Broadcast(Message);
      return;
    case WM_NCHITTEST:
      Message.Result = HTCLIENT;
      return;
    case WM_NCCALCSIZE:
    case WM_NCPAINT:
      return;
    case WM_SETREDRAW:
      // Off: the control and its children paint nothing; on: they paint once, at the
      // next handling of events, what was asked for meanwhile.
      FWidget->setUpdatesEnabled(Message.WParam != 0);
      Message.Result = 0;
      return;
    case WM_ERASEBKGND:
      // An opaque control covers its whole area itself, so filling it first would be wasted work.
      // Result is 1 either way: nothing more needs erasing.
      if (!(ControlStyle & csOpaque)) {
        const RECT r = ClientRect();
        const HBRUSH brush = CreateSolidBrush(ColorToRGB(Color()));
        FillRect(reinterpret_cast<HDC>(Message.WParam), &r, brush);
        DeleteObject(brush);
      }
      Message.Result = 1;
      return;
    case WM_PAINT:
      // The control's own content comes first, then the children without a widget on top of it.
      PaintWindow(reinterpret_cast<HDC>(Message.WParam));
      PaintControls();
      return;
    case CM_COLORCHANGED:
    case CM_FONTCHANGED: {
      // The canvas keeps its own copy of the font and must get the new one before the base class
      // and the children react.
      if (FCanvas && Message.Msg == CM_FONTCHANGED) FCanvas->Font->Assign(*Font());
      TControl::Dispatch(Message);
      const UINT notify = Message.Msg == CM_COLORCHANGED ? CM_PARENTCOLORCHANGED : CM_PARENTFONTCHANGED;
      for (TControl* c : std::vector<TControl*>(FControls)) c->Perform(notify);
      return;
    }
    default:
      TControl::Dispatch(Message);
  }
}

// Returns true if the event is used up and Qt should not handle it. Input events leave that
// decision to the router.
bool TWinControl::QtEvent(QEvent* Event) {
  switch (Event->type()) {
    case QEvent::Move:
    case QEvent::Resize: {
      // Child widgets are placed by this layer alone; only a top-level can be moved or resized by
      // the window system.
      if (!FWidget->isWindow()) return false;
      // Take the window system's changes; echoes of our own placement are ignored.
      const QPoint p = FWidget->pos();
      const QSize s = FWidget->size();
      const TRect r = Bounds(p.x(), p.y(), s.width(), s.height());
      if (r == FApplied) return false;
      if (Width() == 0 || Height() == 0) return false;  // a placeholder 1x1 widget
      const bool resized = r.Width() != Width() || r.Height() != Height();
      // Marks the new rectangle as already applied, so that a later PlaceWidget does not send it
      // back to the window system.
      FApplied = r;
      StoreBounds(r.left, r.top, r.Width(), r.Height());
      if (resized) {
        UpdateMargins();
        AnchorChildren(FLastClientWidth, FLastClientHeight);
        Realign();
        Perform(WM_SIZE, 0, MAKELPARAM(ClientWidth(), ClientHeight()));
      } else {
        const TPoint o = ClientOrigin();
        Perform(WM_MOVE, 0, MAKELPARAM(o.x, o.y));
      }
      return false;
    }
    case QEvent::Close:
      // The window system's close button asks the window to close; it closes itself.
      Event->ignore();
      Perform(WM_CLOSE);
      return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
      return uidetail::RouteMouse(this, static_cast<QMouseEvent*>(Event));
    case QEvent::Wheel:
      return uidetail::RouteWheel(this, static_cast<QWheelEvent*>(Event));
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    // Qt sends ShortcutOverride ahead of a key press that matches a shortcut, to let the focused
    // widget claim the key; the router sees both.
    case QEvent::ShortcutOverride:
      return uidetail::RouteKey(this, static_cast<QKeyEvent*>(Event));
    case QEvent::Leave:
      uidetail::PointerLeftWindow(this);
      return false;
    case QEvent::Enter:
      uidetail::RefreshPointer();
      return false;
    default:
      return false;
  }
}

// Returns an image of the control's full size, margins included, and at least 1 by 1. A change of
// size replaces the image, losing what was drawn, so a full paint is requested and everything that
// draws into the old image is bound to the new one.
QImage* TWinControl::BackBuffer() {
  const QSize size(std::max(1, Width()), std::max(1, Height()));
  if (!FBuffer || FBuffer->size() != size) {
    FBuffer = std::make_unique<QImage>(size, QImage::Format_RGB32);
    FBuffer->fill(QColor(0xF0, 0xF0, 0xF0));
    FNeedsPaint = true;
    // Leads back into BackBuffer through BindDeviceContext. This ends there because FBuffer
    // already has the right size.
    BindCanvas();
    for (DeviceContext* dc : FDeviceContexts) dc->BindImage(FBuffer.get(), DeviceContext::Kind::Display);
  }
  return FBuffer.get();
}

void TWinControl::BindDeviceContext(DeviceContext* DC, bool wholeWindow) {
  DC->BindImage(BackBuffer(), DeviceContext::Kind::Display);
  // Drops the clip of an earlier binding. IntersectClip can only narrow a clip, so after the
  // control grew the old one would cut off the new area.
  DC->SelectClip(nullptr);
  if (wholeWindow) {
    DC->SetOrigin(POINT{0, 0});
  } else {
    DC->SetOrigin(POINT{FMargins.left, FMargins.top});
    DC->IntersectClip(RECT{0, 0, ClientWidth(), ClientHeight()});
  }
}

void TWinControl::BindCanvas() {
  if (!FCanvas || !FBuffer) return;
  BindDeviceContext(FCanvas->DC(), false);
}

// For drawing at any time, also outside a paint. The canvas is bound afresh on each call so that
// origin and clip follow the current margins, and FlushLater brings the result to the screen.
TCanvas* TWinControl::WindowCanvas() {
  if (!FCanvas) {
    FCanvas = std::make_unique<TCanvas>(DeviceContext::Kind::Display);
    FCanvas->Font->Assign(*Font());
  }
  BackBuffer();
  BindCanvas();
  FlushLater();
  return FCanvas.get();
}

DeviceContext* TWinControl::NewDeviceContext(bool wholeWindow) {
  auto* dc = new DeviceContext(DeviceContext::Kind::Display);
  BindDeviceContext(dc, wholeWindow);
  // Listed so that BackBuffer can bind the context to a new image and the destructor can unbind
  // it. ReleaseDeviceContext takes it off the list but does not delete it.
  FDeviceContexts.push_back(dc);
  return dc;
}

void TWinControl::ReleaseDeviceContext(DeviceContext* DC) {
  FDeviceContexts.erase(std::remove(FDeviceContexts.begin(), FDeviceContexts.end(), DC), FDeviceContexts.end());
  FlushLater();
}

// Only has the finished buffer copied to the screen again, whereas Invalidate also has it redrawn.
// During a paint this is skipped, since WindowCanvas is used there too and each paint would
// otherwise request the next.
void TWinControl::FlushLater() {
  if (!FPainting) FWidget->update();
}

void TWinControl::Invalidate() {
  FNeedsPaint = true;
  FWidget->update();
}

void TWinControl::Update() {
  // Paints at once and puts the result on the screen, also inside a loop that
  // handles no events; with redrawing off the paint waits until it is on again.
  if (!FNeedsPaint || !FWidget->updatesEnabled()) return;
  // Clears FNeedsPaint, so the paint event that repaint causes finds the buffer ready and just
  // copies it.
  PaintBufferNow();
  if (!FWidget->isVisible()) return;
  // Inside a paint event the screen follows once the event is done.
  if (TPaintEventScope::Active()) FWidget->update();
  else FWidget->repaint();
}

void TWinControl::PaintBufferNow() {
  // Comes before the test because a change of size sets FNeedsPaint. It also guarantees PaintEvent
  // an image to copy when nothing needs painting.
  BackBuffer();
  if (!FNeedsPaint || FPainting) return;
  // Cleared before the handlers run, so an Invalidate from inside a paint handler stays noted for
  // the next pass.
  FNeedsPaint = false;
  FPainting = true;
  // Resets FPainting on every way out, exceptions included; if it stayed set, the control would
  // never paint again.
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{FPainting};
  TCanvas* canvas = WindowCanvas();
  DeviceContext* dc = canvas->DC();
  // The saved state holds none of the canvas's own objects (see TGraphicControl).
  canvas->Refresh();
  const int saved = dc->Save();
  const HDC hdc = canvas->Handle();
  SafeCall(this, [&] {
    // Frame, background and content are drawn in this order, each over the one before. A control
    // without margins has no frame to draw.
    if (FMargins.left || FMargins.top || FMargins.right || FMargins.bottom) Perform(WM_NCPAINT, 1, 0);
    Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(hdc), 0);
    Perform(WM_PAINT, reinterpret_cast<WPARAM>(hdc), 0);
  });
  canvas->Refresh();
  dc->Restore(saved);
}

void TWinControl::PaintEvent() {
  // While this lives, Update asks for a later paint instead of calling repaint, which Qt does not
  // allow recursively.
  const TPaintEventScope scope;
  PaintBufferNow();
  QPainter p(FWidget);
  p.drawImage(0, 0, *FBuffer);
}

void TWinControl::PaintWindow(HDC) {}

void TWinControl::PaintControls() {
  for (TControl* c : std::vector<TControl*>(FControls)) {
    // Windowed children have a widget and a buffer of their own. The others are painted in list
    // order, back to front.
    if (dynamic_cast<TWinControl*>(c) || !c->Visible()) continue;
    // Skips children that lie wholly outside the client area: in a client width of 200, one with
    // Left 200 is skipped and one with Left 199 is painted.
    if (!ClientRect().IsEmpty() && (c->Left() >= ClientWidth() || c->Top() >= ClientHeight() ||
                                    c->Left() + c->Width() <= 0 || c->Top() + c->Height() <= 0))
      continue;
    SafeCall(c, [&] { c->Perform(WM_PAINT, 0, 0); });
  }
}

// Goes up to the very top, so for a form placed inside another form it returns the outer one,
// while GetNearestForm returns the inner one. The result is null if the topmost control is not a
// form.
TForm* GetParentForm(const TControl* Control) {
  const TControl* top = Control;
  while (top && top->Parent()) top = top->Parent();
  return dynamic_cast<TForm*>(const_cast<TControl*>(top));
}

TForm* GetNearestForm(const TControl* Control) {
  for (const TControl* c = Control; c; c = c->Parent())
    if (auto* f = dynamic_cast<const TForm*>(c)) return const_cast<TForm*>(f);
  return nullptr;
}

LONG GetWindowLong(HWND hWnd, int nIndex) {
  TWinControl* c = TWinControl::FindControl(hWnd);
  if (!c) return 0;
  if (nIndex == GWL_STYLE) return static_cast<LONG>(c->WindowStyle());
  if (nIndex == GWL_EXSTYLE) return static_cast<LONG>(c->WindowExStyle());
  return 0;
}

// Returns the value from before the change. An index other than the two style ones changes nothing
// and gives 0.
LONG SetWindowLong(HWND hWnd, int nIndex, LONG dwNewLong) {
  TWinControl* c = TWinControl::FindControl(hWnd);
  if (!c) return 0;
  const LONG old = GetWindowLong(hWnd, nIndex);
  if (nIndex == GWL_STYLE) c->SetWindowStyle(static_cast<DWORD>(dwNewLong));
  if (nIndex == GWL_EXSTYLE) c->SetWindowExStyle(static_cast<DWORD>(dwNewLong));
  return old;
}

HWND GetFocus() {
  TWinControl* c = uidetail::FocusedControl();
  return c ? c->Handle() : nullptr;
}

// Returns the control that had the focus before, even when the focus did not move.
HWND SetFocus(HWND hWnd) {
  const HWND old = GetFocus();
  if (TWinControl* c = TWinControl::FindControl(hWnd))
    if (c->CanFocus()) uidetail::FocusControl(c);
  return old;
}

HWND GetActiveWindow() {
  TForm* f = uidetail::ActiveForm();
  return f ? f->Handle() : nullptr;
}

HWND GetForegroundWindow() { return GetActiveWindow(); }

BOOL SetForegroundWindow(HWND hWnd) {
  TForm* f = dynamic_cast<TForm*>(TWinControl::FindControl(hWnd));
  if (!f) return FALSE;
  f->BringToFront();
  return TRUE;
}

BOOL IsWindowVisible(HWND hWnd) {
  TWinControl* c = TWinControl::FindControl(hWnd);
  return c && c->Showing() ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND hWnd) {
  TWinControl* c = TWinControl::FindControl(hWnd);
  return c && c->Enabled() ? TRUE : FALSE;
}

BOOL EnableWindow(HWND hWnd, BOOL bEnable) {
  TWinControl* c = TWinControl::FindControl(hWnd);
  if (!c) return FALSE;
  const bool wasDisabled = !c->Enabled();
  c->SetEnabled(bEnable != FALSE);
  // The result tells about the state before the call: TRUE if the window was disabled.
  return wasDisabled ? TRUE : FALSE;
}

// Returns whether the control was visible before. The window state applies to forms only; another
// control given a minimise command stays as it is.
BOOL ShowWindow(HWND hWnd, int nCmdShow) {
  TWinControl* c = TWinControl::FindControl(hWnd);
  if (!c) return FALSE;
  const bool was = c->Visible();
  TForm* f = dynamic_cast<TForm*>(c);
  switch (nCmdShow) {
    case SW_HIDE: c->Hide(); break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
      if (f) f->SetWindowState(wsMinimized);
      break;
    case SW_SHOWMAXIMIZED:
      if (f) f->SetWindowState(wsMaximized);
      c->SetVisible(true);
      break;
    case SW_RESTORE:
      if (f) f->SetWindowState(wsNormal);
      c->SetVisible(true);
      break;
    case SW_SHOWNOACTIVATE:
    case SW_SHOWNA: c->SetVisible(true); break;
    default: c->Show();
  }
  return was ? TRUE : FALSE;
}

BOOL GetWindowRect(HWND hWnd, RECT* lpRect) {
  TWinControl* c = TWinControl::FindControl(hWnd);
  if (!c || !lpRect) return FALSE;
  // ClientOrigin lies inside the margins, so they are taken off to reach the outer corner. An
  // origin of (102, 202) with margins of 2 and a width of 100 gives left 100 and right 200.
  const TRect m = c->NonClientMargins();
  const TPoint o = c->ClientOrigin();
  *lpRect = RECT{o.x - m.left, o.y - m.top, o.x - m.left + c->Width(), o.y - m.top + c->Height()};
  return TRUE;
}

BOOL GetClientRect(HWND hWnd, RECT* lpRect) {
  TWinControl* c = TWinControl::FindControl(hWnd);
  if (!c || !lpRect) return FALSE;
  *lpRect = c->ClientRect();
  return TRUE;
}

// The rectangle and the erase flag are ignored; the whole control is painted again.
BOOL InvalidateRect(HWND hWnd, const RECT*, BOOL) {
  TWinControl* c = TWinControl::FindControl(hWnd);
  if (!c) return FALSE;
  c->Invalidate();
  return TRUE;
}

BOOL UpdateWindow(HWND hWnd) {
  TWinControl* c = TWinControl::FindControl(hWnd);
  if (!c) return FALSE;
  c->Update();
  return TRUE;
}

// Screen, scroll bar and drag values are asked for at run time; the others are fixed pixel sizes,
// and an unknown index gives 0.
int GetSystemMetrics(int nIndex) {
  switch (nIndex) {
    case SM_CXSCREEN: return Screen->Width();
    case SM_CYSCREEN: return Screen->Height();
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CXHSCROLL:
    case SM_CYVTHUMB:
    case SM_CXHTHUMB:
      // The style can be asked only while a QApplication exists; before that the fixed value below
      // stands in.
      if (QApplication::instance()) return QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
      return 17;
    case SM_CYCAPTION: return 19;
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return 3;
    case SM_CXEDGE:
    case SM_CYEDGE: return 2;
    case SM_CXFRAME:
    case SM_CYFRAME: return 4;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR: return 32;
    case SM_CYMENU: return 20;
    case SM_SWAPBUTTON: return 0;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
    case SM_CXDRAG:
    case SM_CYDRAG:
      return QApplication::instance() ? QApplication::startDragDistance() : 4;
    case SM_XVIRTUALSCREEN: return Screen->DesktopRect().left;
    case SM_YVIRTUALSCREEN: return Screen->DesktopRect().top;
    case SM_CXVIRTUALSCREEN: return Screen->DesktopRect().Width();
    case SM_CYVIRTUALSCREEN: return Screen->DesktopRect().Height();
    case SM_CMONITORS: return Screen->MonitorCount();
    default: return 0;
  }
}
