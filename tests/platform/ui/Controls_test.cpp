#include "Gdi.h"
#include "SysUtils.h"
#include "TCanvas.h"
#include "TCustomControl.h"
#include "TForm.h"
#include "TGraphicControl.h"
#include "THintWindow.h"
#include "TLabel.h"
#include "TOutlineWindow.h"
#include "TScreen.h"
#include "TTimer.h"
#include "TempFolder.h"
#include "UiTestHelpers.h"
#include "WinApi.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

#include <sstream>

namespace {

// Synthetic input at a client position of a window control.
void mouse(TWinControl* c, QEvent::Type type, int x, int y, Qt::MouseButton button = Qt::LeftButton,
           Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QWidget* w = c->Widget();
  const QPointF local(x + c->NonClientMargins().left, y + c->NonClientMargins().top);
  const QPointF global = w->mapToGlobal(local);
  Qt::MouseButtons held = button;
  if (type == QEvent::MouseButtonRelease) held = Qt::NoButton;
  if (type == QEvent::MouseMove) held = button == Qt::NoButton ? Qt::NoButton : Qt::MouseButtons(button);
  QMouseEvent e(type, local, local, global, type == QEvent::MouseMove ? Qt::NoButton : button, held, mods);
  QApplication::sendEvent(w, &e);
}

void key(TWinControl* c, int qtKey, const QString& text = QString(), Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QKeyEvent down(QEvent::KeyPress, qtKey, mods, text);
  QApplication::sendEvent(c->Widget(), &down);
  QKeyEvent up(QEvent::KeyRelease, qtKey, mods, text);
  QApplication::sendEvent(c->Widget(), &up);
}

// Records the events of a control as text lines.
struct Log {
  std::ostringstream s;
  std::string take() {
    std::string r = s.str();
    s.str("");
    return r;
  }
};

const char* buttonName(TMouseButton b) { return b == mbLeft ? "L" : b == mbRight ? "R" : "M"; }

template <class T>
void record(T* c, Log& log, const std::string& name) {
  c->OnMouseDown = [&log, name](TObject*, TMouseButton b, TShiftState s, int x, int y) {
    log.s << name << ".down" << buttonName(b) << ((s & ssDouble) ? "+dbl" : "") << "(" << x << "," << y << ") ";
  };
  c->OnMouseUp = [&log, name](TObject*, TMouseButton b, TShiftState, int x, int y) {
    log.s << name << ".up" << buttonName(b) << "(" << x << "," << y << ") ";
  };
  c->OnMouseMove = [&log, name](TObject*, TShiftState, int x, int y) {
    log.s << name << ".move(" << x << "," << y << ") ";
  };
  c->OnClick = [&log, name](TObject*) { log.s << name << ".click "; };
  c->OnDblClick = [&log, name](TObject*) { log.s << name << ".dblclick "; };
  c->OnMouseEnter = [&log, name](TObject*) { log.s << name << ".enter "; };
  c->OnMouseLeave = [&log, name](TObject*) { log.s << name << ".leave "; };
}

class Shape : public TGraphicControl {
public:
  using TGraphicControl::TGraphicControl;
  TColor fill = clRed;
  bool passMouse = false;

protected:
  void Paint() override {
    Canvas()->Brush->SetColor(fill);
    Canvas()->FillRect(ClientRect());
  }
  void WndProc(TMessage& m) override {
    if (m.Msg == CM_HITTEST && passMouse) {
      m.Result = 0;
      return;
    }
    TGraphicControl::WndProc(m);
  }
};

class Box : public TCustomControl {
public:
  using TCustomControl::TCustomControl;
  TColor fill = clBlue;
  int paints = 0;
  UINT dlgCode = 0;

protected:
  void Paint() override {
    ++paints;
    Canvas()->Brush->SetColor(fill);
    Canvas()->FillRect(ClientRect());
  }
  void WndProc(TMessage& m) override {
    if (m.Msg == WM_GETDLGCODE) {
      m.Result = static_cast<LRESULT>(dlgCode);
      return;
    }
    TCustomControl::WndProc(m);
  }
};

class ControlsTest : public testing::Test {
protected:
  void SetUp() override {
    form = new TForm(nullptr);
    form->SetBorderStyle(bsNone);
    form->SetBounds(100, 100, 300, 200);
  }
  void TearDown() override {
    SetMouseButtonSource(nullptr);
    SetCaptureControl(nullptr);
    FreeAndNil(form);
  }
  TForm* form = nullptr;
  Log log;
};

QRgb pixel(TWinControl* c, int x, int y) { return c->BackBuffer()->pixel(x, y) & 0xFFFFFF; }

TEST_F(ControlsTest, ClickAndDoubleClickOrder) {
  auto* shape = new Shape(form);
  shape->SetParent(form);
  shape->SetBounds(10, 10, 50, 40);
  record(shape, log, "s");
  form->Show();
  mouse(form, QEvent::MouseButtonPress, 15, 20);
  mouse(form, QEvent::MouseButtonRelease, 15, 20);
  EXPECT_EQ(log.take(), "s.downL(5,10) s.click s.upL(5,10) ");
  mouse(form, QEvent::MouseButtonDblClick, 15, 20);
  mouse(form, QEvent::MouseButtonRelease, 15, 20);
  EXPECT_EQ(log.take(), "s.dblclick s.downL+dbl(5,10) s.upL(5,10) ");
  // Released outside: no click.
  mouse(form, QEvent::MouseButtonPress, 15, 20);
  mouse(form, QEvent::MouseButtonRelease, 200, 150);
  EXPECT_EQ(log.take(), "s.downL(5,10) s.upL(190,140) ");
  // Without csDoubleClicks the second press is a plain press.
  shape->ControlStyle &= ~static_cast<unsigned>(csDoubleClicks);
  mouse(form, QEvent::MouseButtonDblClick, 15, 20);
  mouse(form, QEvent::MouseButtonRelease, 15, 20);
  EXPECT_EQ(log.take(), "s.downL(5,10) s.click s.upL(5,10) ");
}

TEST_F(ControlsTest, CaptureGivesMovesOutsideWithNegativeCoordinates) {
  auto* shape = new Shape(form);
  shape->SetParent(form);
  shape->SetBounds(50, 50, 20, 20);
  record(shape, log, "s");
  form->Show();
  mouse(form, QEvent::MouseButtonPress, 55, 55);
  EXPECT_TRUE(shape->MouseCapture());
  log.take();
  mouse(form, QEvent::MouseMove, 10, 5, Qt::LeftButton);
  EXPECT_NE(log.take().find("s.move(-40,-45)"), std::string::npos);
  mouse(form, QEvent::MouseButtonRelease, 10, 5);
  EXPECT_FALSE(shape->MouseCapture());
  EXPECT_EQ(log.take(), "s.upL(-40,-45) ");
  // Explicit capture of a window control: SetCapture and ReleaseCapture.
  auto* box = new Box(form);
  box->SetParent(form);
  box->SetBounds(100, 100, 50, 50);
  record(box, log, "b");
  SetCapture(box->Handle());
  EXPECT_EQ(GetCapture(), box->Handle());
  mouse(form, QEvent::MouseMove, 90, 95, Qt::NoButton);
  EXPECT_NE(log.take().find("b.move(-10,-5)"), std::string::npos);
  ReleaseCapture();
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(ControlsTest, EnterAndLeaveGoToTheInnermostControlDisabledIncluded) {
  auto* a = new Shape(form);
  a->SetParent(form);
  a->SetBounds(10, 10, 40, 40);
  auto* b = new Shape(form);
  b->SetParent(form);
  b->SetBounds(100, 10, 40, 40);
  b->SetEnabled(false);
  record(a, log, "a");
  record(b, log, "b");
  form->Show();
  mouse(form, QEvent::MouseMove, 20, 20, Qt::NoButton);
  EXPECT_EQ(log.take(), "a.enter a.move(10,10) ");
  mouse(form, QEvent::MouseMove, 110, 20, Qt::NoButton);
  // The disabled one is entered but gets no mouse messages (they go to the form).
  EXPECT_EQ(log.take(), "a.leave b.enter ");
  EXPECT_EQ(FindDragTarget(b->ClientToScreen(TPoint(5, 5)), true), b);
  EXPECT_EQ(FindDragTarget(b->ClientToScreen(TPoint(5, 5)), false), form);
  mouse(form, QEvent::MouseMove, 250, 150, Qt::NoButton);
  EXPECT_EQ(log.take(), "b.leave ");
}

TEST_F(ControlsTest, AGraphicControlCanLetTheMouseThrough) {
  auto* below = new Shape(form);
  below->SetParent(form);
  below->SetBounds(10, 10, 50, 50);
  auto* above = new Shape(form);
  above->SetParent(form);
  above->SetBounds(10, 10, 50, 50);
  above->passMouse = true;
  record(below, log, "below");
  record(above, log, "above");
  form->Show();
  mouse(form, QEvent::MouseButtonPress, 20, 20);
  mouse(form, QEvent::MouseButtonRelease, 20, 20);
  EXPECT_EQ(log.take().find("above."), std::string::npos);
}

TEST_F(ControlsTest, ShowActivatesAndFocusFollowsTabOrder) {
  std::string events;
  form->OnActivate = [&](TObject*) { events += "activate "; };
  auto* a = new Box(form);
  auto* b = new Box(form);
  auto* c = new Box(form);
  for (Box* x : {a, b, c}) {
    x->SetParent(form);
    x->SetTabStop(true);
    x->SetBounds(10, 10, 50, 20);  // all on top of each other: covered ones still take the focus
  }
  c->SetTabOrder(0);  // order now c, a, b
  a->OnEnter = [&](TObject*) { events += "a.enter "; };
  b->OnEnter = [&](TObject*) { events += "b.enter "; };
  c->OnEnter = [&](TObject*) { events += "c.enter "; };
  a->OnExit = [&](TObject*) { events += "a.exit "; };
  c->OnExit = [&](TObject*) { events += "c.exit "; };
  form->Show();
  EXPECT_EQ(events, "activate c.enter ");
  EXPECT_TRUE(c->Focused());
  EXPECT_EQ(Screen->ActiveControl(), c);
  EXPECT_EQ(Screen->ActiveForm(), form);
  events.clear();
  key(c, Qt::Key_Tab, "\t");
  EXPECT_EQ(events, "c.exit a.enter ");
  EXPECT_TRUE(a->Focused());
  a->SetEnabled(false);  // losing the focus: the form holds it
  EXPECT_FALSE(a->Focused());
  EXPECT_EQ(Screen->ActiveControl(), form);
  key(form, Qt::Key_Tab, "\t");
  EXPECT_TRUE(c->Focused());
  key(form, Qt::Key_Tab, "\t");
  EXPECT_TRUE(b->Focused());  // a is disabled
  key(b, Qt::Key_Backtab, "", Qt::ShiftModifier);
  EXPECT_TRUE(c->Focused());
  b->SetVisible(false);
  EXPECT_THROW(b->SetFocus(), Exception);
}

TEST_F(ControlsTest, ActivationMovesBetweenFormsWithKillFocusAndDeactivate) {
  std::string events;
  class Watched : public Box {
  public:
    using Box::Box;
    std::string* out = nullptr;
    void WndProc(TMessage& m) override {
      if (m.Msg == WM_KILLFOCUS) *out += "a.killfocus ";
      if (m.Msg == WM_SETFOCUS) *out += "a.setfocus ";
      Box::WndProc(m);
    }
  };
  auto* a = new Watched(form);
  a->out = &events;
  a->SetParent(form);
  a->SetTabStop(true);
  a->SetBounds(0, 0, 10, 10);
  form->OnActivate = [&](TObject*) { events += "A.activate "; };
  form->OnDeactivate = [&](TObject*) { events += "A.deactivate "; };
  form->Show();
  TForm other(nullptr);
  other.SetBounds(0, 0, 50, 50);
  other.OnActivate = [&](TObject*) { events += "B.activate "; };
  other.OnDeactivate = [&](TObject*) { events += "B.deactivate "; };
  events.clear();
  other.Show();
  EXPECT_EQ(events, "a.killfocus A.deactivate B.activate ");
  EXPECT_EQ(Screen->ActiveForm(), &other);
  events.clear();
  other.Hide();  // the form active before gets it back
  EXPECT_EQ(events, "B.deactivate A.activate a.setfocus ");
  EXPECT_TRUE(a->Focused());
  events.clear();
  other.Show();
  events.clear();
  TForm* gone = &other;
  (void)gone;
  other.BeforeDestruction();  // freeing the active form: it loses the focus first
  EXPECT_EQ(events, "B.deactivate A.activate a.setfocus ");
  FreeAndNil(form);
}

// Fault: a handler of the window system's activation let events run (as a viewer's
// panel update does), the window system moved on to another window meanwhile, and the
// handler's focus on a control of its own form pulled the activation back. Two forms
// did that to each other until one stole the keys for good. The window that the window
// system activated last keeps them; the control is focused when its form comes back.
TEST_F(ControlsTest, AFocusWithinAnActivationDoesNotPullItBackFromTheWindowActivatedSince) {
  auto* a = new Box(form);
  a->SetParent(form);
  a->SetTabStop(true);
  a->SetBounds(0, 0, 10, 10);
  auto* b = new Box(form);
  b->SetParent(form);
  b->SetTabStop(true);
  b->SetBounds(20, 0, 10, 10);
  TForm other(nullptr);
  other.SetBounds(500, 0, 50, 50);
  form->Show();
  other.Show();
  ASSERT_TRUE(PumpUntil([&] { return other.Widget()->isActiveWindow(); }, 2000));
  int activations = 0;
  form->OnActivate = [&](TObject*) {
    if (++activations > 1) return;
    other.Widget()->activateWindow();
    PumpUntil([&] { return Screen->ActiveForm() == &other; }, 2000);
    b->SetFocus();
  };
  struct Unhook {
    TForm* form;
    ~Unhook() { form->OnActivate = nullptr; }  // before what the handler uses goes
  } unhook{form};
  form->Widget()->activateWindow();  // as the window manager does
  ASSERT_TRUE(PumpUntil([&] { return activations > 0; }, 2000));
  PumpUntil([] { return false; }, 300);
  EXPECT_EQ(Screen->ActiveForm(), &other);
  EXPECT_TRUE(other.Widget()->isActiveWindow());
  EXPECT_EQ(activations, 1) << "the activation went back and forth";
  form->Widget()->activateWindow();
  EXPECT_TRUE(PumpUntil([&] { return Screen->ActiveForm() == form; }, 2000));
  EXPECT_TRUE(b->Focused());
}

// Fault: a handler of the activation let events run, and one of them freed the window
// that had the focus before (a download panel freed at its list's end): the activation
// then asked the freed control for its handle and the program died. A handler may
// also hide or free the form being activated before its turn comes: that form is then
// never made the active one. Each case names the handler and what it does.
struct ActivationCase {
  const char* name;
  enum class Where { NewFormActivate, OldFocusKillFocus, OldFormDeactivate } where;
  enum class What { FreeOld, FreeNew, HideNew } what;
};
void PrintTo(const ActivationCase& c, std::ostream* os) { *os << c.name; }

class ActivationHandlers : public ControlsTest, public testing::WithParamInterface<ActivationCase> {};

TEST_P(ActivationHandlers, NeverUseAWindowThatWentMeanwhile) {
  const ActivationCase& c = GetParam();
  using Where = ActivationCase::Where;
  using What = ActivationCase::What;
  class Watched : public Box {
  public:
    using Box::Box;
    std::function<void()> onKillFocus;
    std::vector<WPARAM>* setFocusFrom = nullptr;
    void WndProc(TMessage& m) override {
      if (m.Msg == WM_KILLFOCUS && onKillFocus) std::exchange(onKillFocus, nullptr)();
      if (m.Msg == WM_SETFOCUS && setFocusFrom) setFocusFrom->push_back(m.WParam);
      Box::WndProc(m);
    }
  };
  // The new form, the viewer, shown first: its control is to take the focus.
  std::vector<WPARAM> setFocusFrom;
  auto* control = new Watched(form);
  control->setFocusFrom = &setFocusFrom;
  control->SetParent(form);
  control->SetTabStop(true);
  control->SetBounds(0, 0, 10, 10);
  form->Show();
  // The old window, shown after it: a panel with a focused control.
  auto* old = new TForm(nullptr);
  old->SetBounds(400, 100, 100, 100);
  auto* oldControl = new Watched(old);
  oldControl->SetParent(old);
  oldControl->SetTabStop(true);
  oldControl->SetBounds(0, 0, 10, 10);
  old->Show();
  ASSERT_EQ(Screen->ActiveForm(), old);
  const HWND oldHandle = oldControl->Handle();
  setFocusFrom.clear();
  TForm* newForm = form;
  const std::function<void()> act = [&] {
    if (c.what == What::FreeOld) FreeAndNil(old);
    if (c.what == What::FreeNew) FreeAndNil(form);
    if (c.what == What::HideNew) newForm->Hide();
  };
  if (c.where == Where::NewFormActivate) form->OnActivate = [&](TObject*) { act(); };
  if (c.where == Where::OldFocusKillFocus) oldControl->onKillFocus = act;
  if (c.where == Where::OldFormDeactivate) old->OnDeactivate = [&](TObject*) { act(); };
  control->SetFocus();
  if (c.what == What::FreeOld) {
    EXPECT_EQ(Screen->ActiveForm(), form);
    EXPECT_TRUE(control->Focused());
    // The focus came from a window that is gone: its handle, no longer a window's.
    ASSERT_EQ(setFocusFrom.size(), 1u);
    EXPECT_EQ(setFocusFrom[0], reinterpret_cast<WPARAM>(oldHandle));
    EXPECT_FALSE(IsWindow(oldHandle));
  } else {
    // The form that went is not the active one; the old one may be.
    EXPECT_NE(Screen->ActiveForm(), newForm);
    if (form) {
      EXPECT_FALSE(form->Active());
    }
  }
  if (form) form->OnActivate = nullptr;
  if (old) {
    old->OnDeactivate = nullptr;
    FreeAndNil(old);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ActivationHandlers,
    testing::Values(
        ActivationCase{"new_forms_activate_frees_the_old_window", ActivationCase::Where::NewFormActivate,
                       ActivationCase::What::FreeOld},
        ActivationCase{"old_focus_kill_focus_frees_the_new_form", ActivationCase::Where::OldFocusKillFocus,
                       ActivationCase::What::FreeNew},
        ActivationCase{"old_forms_deactivate_frees_the_new_form", ActivationCase::Where::OldFormDeactivate,
                       ActivationCase::What::FreeNew},
        ActivationCase{"old_focus_kill_focus_hides_the_new_form", ActivationCase::Where::OldFocusKillFocus,
                       ActivationCase::What::HideNew},
        ActivationCase{"old_forms_deactivate_hides_the_new_form", ActivationCase::Where::OldFormDeactivate,
                       ActivationCase::What::HideNew}),
    [](const auto& i) { return std::string(i.param.name); });

TEST_F(ControlsTest, KeysGoToTheFocusedControlWithPreviewDialogKeysAndCharacters) {
  auto* box = new Box(form);
  box->SetParent(form);
  box->SetTabStop(true);
  box->SetBounds(0, 0, 10, 10);
  std::string events;
  box->OnKeyDown = [&](TObject*, WORD& k, TShiftState s) {
    events += "box.down" + std::to_string(k) + ((s & ssCtrl) ? "+ctrl " : " ");
  };
  box->OnKeyPress = [&](TObject*, char32_t& k) {
    events += "box.char" + std::to_string(static_cast<uint32_t>(k)) + " ";
  };
  form->KeyPreview = true;
  form->OnKeyPress = [&](TObject*, char32_t& k) {
    if (k == U'x') k = U'y';  // the preview may change the character
    if (k == U'q') k = 0;     // or cancel it
  };
  form->OnKeyDown = [&](TObject*, WORD& k, TShiftState) { events += "form.down" + std::to_string(k) + " "; };
  // A control that takes Enter as the default button does.
  class DefaultButton : public Box {
  public:
    using Box::Box;
    int clicks = 0;
    void WndProc(TMessage& m) override {
      if (m.Msg == CM_DIALOGKEY && m.WParam == VK_RETURN) {
        ++clicks;
        m.Result = 1;
        return;
      }
      Box::WndProc(m);
    }
  };
  auto* ok = new DefaultButton(form);
  ok->SetParent(form);
  ok->SetBounds(20, 0, 10, 10);
  form->Show();
  ASSERT_TRUE(box->Focused());
  key(form, Qt::Key_A, "a");
  EXPECT_EQ(events, "form.down65 box.down65 box.char97 ");
  events.clear();
  key(form, Qt::Key_X, "x");
  key(form, Qt::Key_Q, "q");
  EXPECT_EQ(events, "form.down88 box.down88 box.char121 form.down81 box.down81 ");
  events.clear();
  key(form, Qt::Key_Adiaeresis, QString::fromUtf8("\xC3\xA4"));
  EXPECT_EQ(events, "form.down222 box.down222 box.char228 ");
  events.clear();
  key(form, Qt::Key_Return, "\r");
  EXPECT_EQ(ok->clicks, 1);
  EXPECT_EQ(events, "");  // a dialog key reaches neither OnKeyDown nor OnKeyPress
  box->dlgCode = DLGC_WANTALLKEYS;
  key(form, Qt::Key_Return, "\r");
  EXPECT_EQ(ok->clicks, 1);
  EXPECT_EQ(events, "form.down13 box.down13 box.char13 ");
}

TEST_F(ControlsTest, KeysAndClicksCarryTheModifiersOfTheirOwnEvent) {
  // The modifiers held now and those of the event being handled differ when the
  // events wait in the queue: Delete let go before Ctrl went down, or a quick
  // Ctrl+S whose Ctrl is up again.
  auto* box = new Box(form);
  box->SetParent(form);
  box->SetTabStop(true);
  box->SetBounds(0, 0, 50, 50);
  std::string events;
  const auto shiftText = [](TShiftState s) {
    return std::string((s & ssCtrl) ? "+ctrl" : "") + ((s & ssShift) ? "+shift" : "") + ((s & ssAlt) ? "+alt" : "");
  };
  box->OnKeyDown = [&](TObject*, WORD& k, TShiftState s) { events += "down" + std::to_string(k) + shiftText(s) + " "; };
  box->OnMouseDown = [&](TObject*, TMouseButton, TShiftState s, int, int) {
    events += "press" + shiftText(s & (ssCtrl | ssShift | ssAlt)) + " ";
  };
  form->Show();
  ASSERT_TRUE(box->Focused());
  // Ctrl held now (a key event of the window system), Delete without it.
  QTest::keyPress(box->Widget(), Qt::Key_Control, Qt::ControlModifier);
  ASSERT_TRUE(QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier);
  events.clear();
  key(box, Qt::Key_Delete);
  mouse(box, QEvent::MouseButtonPress, 5, 5);
  mouse(box, QEvent::MouseButtonRelease, 5, 5);
  EXPECT_EQ(events, "down46 press ");
  QTest::keyRelease(box->Widget(), Qt::Key_Control, Qt::NoModifier);
  ASSERT_FALSE(QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier);
  // Nothing held now; S and a click with Ctrl, Shift and Alt.
  events.clear();
  key(box, Qt::Key_S, QString(QChar(0x13)), Qt::ControlModifier);
  key(box, Qt::Key_Tab, QString(), Qt::ShiftModifier);
  mouse(box, QEvent::MouseButtonPress, 5, 5, Qt::LeftButton, Qt::AltModifier | Qt::ControlModifier);
  mouse(box, QEvent::MouseButtonRelease, 5, 5);
  EXPECT_EQ(events, "down83+ctrl press+ctrl+alt ");
  // Shift+Tab stepped back: no other control to go to, the box keeps the focus.
  EXPECT_TRUE(box->Focused());
}

TEST_F(ControlsTest, WheelReachesTheFormWhicheverChildIsUnderThePointer) {
  auto* inner = new Box(form);
  inner->SetParent(form);
  inner->SetBounds(50, 50, 100, 100);
  int delta = 0;
  TPoint at;
  form->OnMouseWheel = [&](TObject*, TShiftState, int d, TPoint p, bool& handled) {
    delta += d;
    at = p;
    handled = true;
  };
  form->Show();
  const QPointF local(60, 70);
  QWheelEvent e(local, inner->Widget()->mapToGlobal(local), QPoint(), QPoint(0, -120), Qt::NoButton,
                Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(inner->Widget(), &e);
  EXPECT_EQ(delta, -120);
  EXPECT_EQ(at, inner->ClientToScreen(TPoint(60, 70)));
}

TEST_F(ControlsTest, PaintGoesThroughTheBackBufferWithGraphicChildrenOnTop) {
  form->SetColor(clWhite);
  auto* box = new Box(form);
  box->SetParent(form);
  box->SetBounds(0, 0, 100, 100);
  box->fill = clBlue;
  auto* shape = new Shape(box);
  shape->SetParent(box);
  shape->SetBounds(10, 10, 20, 20);
  form->Show();
  box->Repaint();  // paints at once
  EXPECT_EQ(pixel(box, 5, 5), 0x0000FFu);
  EXPECT_EQ(pixel(box, 15, 15), 0xFF0000u);
  EXPECT_EQ(pixel(box, 30, 30), 0x0000FFu);  // right and bottom edges exclusive
  const int paints = box->paints;
  // Drawing outside a paint lands in the buffer without a new paint.
  box->Canvas()->Brush->SetColor(clLime);
  box->Canvas()->FillRect(TRect(50, 50, 60, 60));
  Application->ProcessMessages();
  EXPECT_EQ(pixel(box, 55, 55), 0x00FF00u);
  EXPECT_EQ(box->paints, paints);
  // The form erases with its colour.
  form->Repaint();
  EXPECT_EQ(pixel(form, 150, 150), 0xFFFFFFu);
}

// With redrawing off a control and its children paint nothing, not even when asked to
// paint at once; turned on, they paint what was asked for meanwhile, once.
TEST_F(ControlsTest, RedrawOffHoldsPaintsUntilItIsOnAgain) {
  auto* box = new Box(form);
  box->SetParent(form);
  box->SetBounds(0, 0, 100, 100);
  auto* inner = new Box(box);
  inner->SetParent(box);
  inner->SetBounds(50, 50, 20, 20);
  inner->fill = clRed;
  form->Show();
  box->Repaint();
  inner->Repaint();
  ASSERT_EQ(pixel(box, 5, 5), 0x0000FFu);
  const int boxPaints = box->paints, innerPaints = inner->paints;

  SendMessage(box->Handle(), WM_SETREDRAW, 0, 0);
  box->fill = clLime;
  inner->fill = clYellow;
  box->Repaint();
  inner->Repaint();
  box->Repaint();
  Application->ProcessMessages();
  EXPECT_EQ(box->paints, boxPaints);
  EXPECT_EQ(inner->paints, innerPaints);
  EXPECT_EQ(pixel(box, 5, 5), 0x0000FFu);

  SendMessage(box->Handle(), WM_SETREDRAW, 1, 0);
  Application->ProcessMessages();
  EXPECT_EQ(box->paints, boxPaints + 1);
  EXPECT_EQ(inner->paints, innerPaints + 1);
  EXPECT_EQ(pixel(box, 5, 5), 0x00FF00u);
  EXPECT_EQ(pixel(inner, 5, 5), 0xFFFF00u);
}

TEST_F(ControlsTest, AlignAndAnchorsPlaceChildrenInTheClientArea) {
  auto* top = new Box(form);
  top->SetParent(form);
  top->SetHeight(30);
  top->SetAlign(alTop);
  auto* client = new Box(form);
  client->SetParent(form);
  client->SetAlign(alClient);
  auto* right = new Box(form);
  right->SetParent(form);
  right->SetBounds(250, 40, 20, 20);
  right->SetAnchors(akTop | akRight);
  EXPECT_EQ(top->BoundsRect(), TRect(0, 0, 300, 30));
  EXPECT_EQ(client->BoundsRect(), TRect(0, 30, 300, 200));
  form->SetBounds(100, 100, 400, 250);
  EXPECT_EQ(client->BoundsRect(), TRect(0, 30, 400, 250));
  EXPECT_EQ(right->Left(), 350);
}

TEST_F(ControlsTest, RegionClipsHitTesting) {
  form->Show();
  // The rounded top corners of the tool windows.
  const int w = 300;
  HRGN r = CreateRectRgn(0, 0, w, 200);
  HRGN corner = CreateRectRgn(0, 0, 20, 20);
  CombineRgn(r, r, corner, RGN_DIFF);
  HRGN ellipse = CreateEllipticRgn(0, 0, 40, 40);
  CombineRgn(r, r, ellipse, RGN_OR);
  DeleteObject(corner);
  DeleteObject(ellipse);
  EXPECT_EQ(SetWindowRgn(form->Handle(), r, TRUE), 1);
  EXPECT_EQ(FindControlAt(form->ClientToScreen(TPoint(1, 1)), true), nullptr);
  EXPECT_EQ(FindControlAt(form->ClientToScreen(TPoint(19, 19)), true), form);
  EXPECT_EQ(FindControlAt(form->ClientToScreen(TPoint(150, 100)), true), form);
  EXPECT_EQ(SetWindowRgn(form->Handle(), nullptr, TRUE), 1);
  EXPECT_EQ(FindControlAt(form->ClientToScreen(TPoint(1, 1)), true), form);
}

TEST_F(ControlsTest, MoveLoopFollowsThePointerUntilReleaseAndReportsEachStep) {
  class Mover : public TForm {
  public:
    using TForm::TForm;
    std::vector<std::pair<int, int>> moves;
    void WndProc(TMessage& m) override {
      if (m.Msg == WM_MOVE) moves.emplace_back(GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam));
      TForm::WndProc(m);
    }
  };
  Mover mover(nullptr);
  mover.SetBorderStyle(bsNone);
  mover.SetBounds(200, 150, 100, 80);
  mover.Show();
  bool upReachedForm = false;
  mover.OnMouseUp = [&](TObject*, TMouseButton, TShiftState, int, int) { upReachedForm = true; };
  unsigned buttons = MK_RBUTTON;  // a right-button drag counts
  SetMouseButtonSource([&] { return buttons; });
  SetCursorPos(500, 500);
  int step = 0;
  TTimer steps(nullptr);
  steps.SetInterval(5);
  // Each step waits until the loop has reported the one before.
  steps.OnTimer = [&](TObject*) {
    if (step == 0) {
      SetCursorPos(510, 505);
      ++step;
    } else if (step == 1 && mover.moves.size() == 1) {
      SetCursorPos(480, 530);
      ++step;
    } else if (step == 2 && mover.moves.size() == 2) {
      buttons = 0;
      mouse(&mover, QEvent::MouseButtonRelease, 5, 5, Qt::RightButton);
      ++step;
    }
  };
  mover.moves.clear();
  SendMessage(mover.Handle(), WM_SYSCOMMAND, 0xF012, 0);
  EXPECT_GE(step, 3);  // returned only after the release
  EXPECT_EQ(mover.Left(), 180);
  EXPECT_EQ(mover.Top(), 180);
  ASSERT_EQ(mover.moves.size(), 2u);
  EXPECT_EQ(mover.moves[0], std::make_pair(210, 155));
  EXPECT_EQ(mover.moves[1], std::make_pair(180, 180));
  EXPECT_FALSE(upReachedForm);
  // Without a button held the loop returns at once.
  SendMessage(mover.Handle(), WM_SYSCOMMAND, 0xF012, 0);
  EXPECT_EQ(mover.Left(), 180);
}

TEST_F(ControlsTest, AsyncButtonStateReportsHeldAndPressedSinceLastQuery) {
  unsigned buttons = MK_LBUTTON;
  SetMouseButtonSource([&] { return buttons; });
  EXPECT_EQ(GetAsyncKeyState(VK_LBUTTON) & 0xFFFF, 0x8001);  // went down since the last query
  EXPECT_EQ(GetAsyncKeyState(VK_LBUTTON) & 0xFFFF, 0x8000);  // held, nothing new
  EXPECT_EQ(GetAsyncKeyState(VK_RBUTTON), 0);
  buttons = 0;
  EXPECT_EQ(GetAsyncKeyState(VK_LBUTTON), 0);
  buttons = MK_RBUTTON;
  EXPECT_EQ(GetAsyncKeyState(VK_RBUTTON) & 0xFFFF, 0x8001);
  SetMouseButtonSource(nullptr);
  // Offscreen nothing reads the pointer live: the buttons count as up.
  EXPECT_EQ(GetAsyncKeyState(VK_LBUTTON), 0);
  EXPECT_EQ(GetAsyncKeyState(VK_RBUTTON), 0);
}

TEST_F(ControlsTest, WindowAlphaIsTheWindowsOpacity) {
  form->Show();
  EXPECT_TRUE(SetLayeredWindowAttributes(form->Handle(), 0, 100, LWA_ALPHA));
  EXPECT_NEAR(form->Widget()->windowOpacity(), 100 / 255.0, 0.01);
  EXPECT_TRUE(SetLayeredWindowAttributes(form->Handle(), 0, 255, LWA_ALPHA));
  EXPECT_NEAR(form->Widget()->windowOpacity(), 1.0, 0.01);
}

// An owned form names its owner's window to the window system when it maps: the one
// given, or with pmAuto the owner of the active form (or that form itself). Its window
// title is its caption, or without one its title control's.
TEST_F(ControlsTest, OwnedFormsNameTheirOwnersWindowAndTakeTheirTitleStripsText) {
  form->SetCaption("xLumo");
  form->Show();
  EXPECT_EQ(form->Widget()->windowTitle(), "xLumo");
  TForm tool(nullptr);
  tool.SetBounds(10, 10, 50, 50);
  tool.SetPopupMode(pmAuto);
  auto* strip = new TLabel(&tool);
  strip->SetParent(&tool);
  strip->SetCaption("Cine Mode");
  tool.SetTitleControl(strip);
  tool.Show();
  const auto ownerOf = [](TForm& f) { return f.Widget()->windowHandle()->transientParent(); };
  EXPECT_EQ(ownerOf(tool), form->Widget()->windowHandle());
  EXPECT_EQ(tool.Widget()->windowTitle(), "Cine Mode");
  tool.SetCaption("Own");
  EXPECT_EQ(tool.Widget()->windowTitle(), "Own");
  tool.SetCaption("");
  delete strip;  // a title control that goes leaves no title behind
  tool.Hide();
  tool.Show();
  EXPECT_EQ(tool.Widget()->windowTitle(), "");

  // Shown while the tool is active: owned by the tool's owner, not by the tool.
  ASSERT_EQ(Screen->ActiveForm(), &tool);
  TForm editor(nullptr);
  editor.SetBounds(20, 20, 50, 50);
  editor.SetPopupMode(pmAuto);
  editor.Show();
  EXPECT_EQ(ownerOf(editor), form->Widget()->windowHandle());
  // Given and taken back while shown.
  editor.SetPopupParent(&tool);
  EXPECT_EQ(ownerOf(editor), tool.Widget()->windowHandle());
  editor.SetPopupParent(nullptr);
  EXPECT_EQ(editor.PopupMode(), pmNone);
  EXPECT_EQ(ownerOf(editor), nullptr);
  // A given owner that is freed: the next mapping names none.
  editor.Hide();
  tool.SetPopupParent(form);
  FreeAndNil(form);
  tool.Hide();
  tool.Show();
  EXPECT_EQ(ownerOf(tool), nullptr);
}

}  // namespace

namespace {

// A hint window that records what the machinery asks of it.
class RecordingHint : public THintWindow {
public:
  using THintWindow::THintWindow;
  static std::string* shown;
  void ActivateHint(const TRect& Rect, const std::string& AHint) override {
    *shown = AHint;
    THintWindow::ActivateHint(Rect, AHint);
  }
};
std::string* RecordingHint::shown = nullptr;

TEST_F(ControlsTest, HintShowsThroughOnShowHintAndTheReplaceableWindowClass) {
  std::string shown;
  RecordingHint::shown = &shown;
  Application->SetHintWindowClass<RecordingHint>();
  Application->HintPause = 1;
  auto* shape = new Shape(form);
  shape->SetParent(form);
  shape->SetBounds(10, 10, 40, 40);
  shape->Hint = "Zoom|long text";
  shape->ShowHint = true;
  THintInfo seen;
  Application->OnShowHint = [&](std::string& text, bool& canShow, THintInfo& info) {
    seen = info;
    info.HintColor = clLime;
    info.HintMaxWidth = 12;
    info.HideTimeout = 10000;
    canShow = text == "Zoom";
  };
  form->Show();
  SetCursorPos(shape->ClientToScreen(TPoint(5, 5)).x, shape->ClientToScreen(TPoint(5, 5)).y);
  mouse(form, QEvent::MouseMove, 15, 15, Qt::NoButton);
  ASSERT_TRUE(PumpUntil([&] { return !shown.empty(); }));
  EXPECT_EQ(shown, "Zoom");
  EXPECT_EQ(seen.HintControl, shape);
  EXPECT_EQ(seen.HintStr, "Zoom");
  ASSERT_NE(Application->HintWindow(), nullptr);
  EXPECT_EQ(Application->HintWindow()->Color(), clLime);
  EXPECT_TRUE(Application->HintWindow()->Visible());
  // A click ends it.
  mouse(form, QEvent::MouseButtonPress, 15, 15);
  EXPECT_FALSE(Application->HintWindow()->Visible());
  mouse(form, QEvent::MouseButtonRelease, 15, 15);
  Application->OnShowHint = nullptr;
  Application->SetHintWindowClass(nullptr);
  RecordingHint::shown = nullptr;
}

TEST_F(ControlsTest, CursorsComeFromOurImagesByName) {
  SetCursorFolder(XLUMO_BIN_DIR "/cursors");
  const char* names[] = {"ZOOMIN", "ZOOMOUT", "POINTER", "PAN", "LINE", "CIRCLE",
                         "RECTANGLE", "ARROW", "ANGLE", "TEXT", "DIST", "DENSITY"};
  for (int i = 0; i < 12; ++i) {
    HCURSOR c = LoadCursor(nullptr, names[i]);
    ASSERT_NE(c, nullptr) << names[i];
    Screen->SetCursors(20 + i, c);
  }
  EXPECT_EQ(LoadCursor(nullptr, "zoomin") != nullptr, true);
  EXPECT_EQ(LoadCursor(nullptr, "NOSUCHCURSOR"), nullptr);
  EXPECT_NE(LoadCursor(nullptr, MAKEINTRESOURCE(IDC_CROSS)), nullptr);
  auto* box = new Box(form);
  box->SetParent(form);
  box->SetBounds(0, 0, 100, 100);
  box->SetCursor(23);  // PAN
  form->Show();
  mouse(form, QEvent::MouseMove, 10, 10, Qt::NoButton);
  const QCursor c = box->Widget()->cursor();
  EXPECT_EQ(c.shape(), Qt::BitmapCursor);
  EXPECT_EQ(c.hotSpot(), QPoint(15, 15));
}

TEST_F(ControlsTest, NonClientBandIsAMarginPaintedThroughTheWindowDC) {
  class Framed : public TCustomControl {
  public:
    using TCustomControl::TCustomControl;
    int ncPaints = 0;
    void WndProc(TMessage& m) override {
      if (m.Msg == WM_NCCALCSIZE) {
        auto* r = reinterpret_cast<RECT*>(m.LParam);
        r->left += 3;
        r->top += 3;
        r->right -= 3;
        r->bottom -= 3;
        return;
      }
      if (m.Msg == WM_NCPAINT || m.Msg == WM_SETFOCUS) {
        if (m.Msg == WM_NCPAINT) ++ncPaints;
        HDC dc = GetWindowDC(Handle());
        const RECT all{0, 0, Width(), Height()};
        HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
        FrameRect(dc, &all, red);
        DeleteObject(red);
        ReleaseDC(Handle(), dc);
        if (m.Msg == WM_NCPAINT) return;
      }
      TCustomControl::WndProc(m);
    }

  protected:
    void Paint() override {
      Canvas()->Brush->SetColor(clWhite);
      Canvas()->FillRect(ClientRect());
    }
  };
  auto* edit = new Framed(form);
  edit->SetParent(form);
  edit->SetBounds(10, 10, 60, 21);
  edit->HandleNeeded();
  EXPECT_EQ(edit->ClientWidth(), 54);
  EXPECT_EQ(edit->ClientHeight(), 15);
  EXPECT_EQ(edit->ClientOrigin().x - edit->Parent()->ClientOrigin().x, 13);
  form->Show();
  edit->Repaint();
  EXPECT_GE(edit->ncPaints, 1);
  EXPECT_EQ(pixel(edit, 0, 0), 0xFF0000u);   // the band
  EXPECT_EQ(pixel(edit, 3, 3), 0xFFFFFFu);   // the client area starts inside it
  EXPECT_EQ(pixel(edit, 59, 20), 0xFF0000u);
}

TEST_F(ControlsTest, OutlineWindowShowsOnlyItsFrameAndLetsInputThrough) {
  TOutlineWindow outline(nullptr);
  outline.ShowAt(TRect(100, 100, 200, 150));
  EXPECT_TRUE(outline.Widget()->isVisible());
  EXPECT_TRUE(outline.Widget()->testAttribute(Qt::WA_TransparentForMouseEvents));
  const QRegion mask = outline.Widget()->mask();
  EXPECT_TRUE(mask.contains(QPoint(0, 0)));
  EXPECT_FALSE(mask.contains(QPoint(50, 25)));
  EXPECT_EQ(Screen->ActiveForm(), nullptr);  // it never takes the activation
  outline.Hide();
  EXPECT_FALSE(outline.Widget()->isVisible());
}

TEST_F(ControlsTest, LoadedRunsOnceForEveryComponentWhenTheFormIsFirstShown) {
  class Counting : public Box {
  public:
    using Box::Box;
    int loaded = 0;

  protected:
    void Loaded() override { ++loaded; }
  };
  auto* a = new Counting(form);
  a->SetParent(form);
  EXPECT_EQ(a->loaded, 0);
  form->Show();
  form->Hide();
  form->Show();
  EXPECT_EQ(a->loaded, 1);
}

// Fault: a modal form opened while a stay-on-top tool showed lay under the tool, with no
// owner, and every click of the program went nowhere. A modal form is a dialog of the
// shown form that its owner lies on, above the stay-on-top windows; a window of the
// program activated meanwhile gives the activation back to it; afterwards it is an
// ordinary window again.
TEST_F(ControlsTest, AModalFormIsADialogOfItsOwnersWindowAboveStayOnTopTools) {
  form->Show();
  auto* toolbar = new TForm(form);  // a form placed in the viewer, as its toolbar is
  toolbar->SetParent(form);
  toolbar->Show();
  // Outlives the forms: their activations go on being counted after the dialog closed.
  std::string activations;
  TForm tool(nullptr);
  tool.SetFormStyle(fsStayOnTop);
  tool.SetBounds(150, 150, 100, 100);
  tool.Show();
  ASSERT_EQ(Screen->ActiveForm(), &tool);
  TForm dialog(toolbar);
  dialog.SetBounds(120, 120, 80, 60);
  auto* strip = new TLabel(&dialog);
  strip->SetParent(&dialog);
  strip->SetCaption("Monitor Setup");
  dialog.SetTitleControl(strip);
  bool checked = false;
  QTimer::singleShot(0, [&] {
    QWidget* w = dialog.Widget();
    EXPECT_EQ(w->windowType(), Qt::Dialog);
    EXPECT_TRUE(w->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(w->windowHandle()->transientParent(), form->Widget()->windowHandle());
    EXPECT_EQ(w->windowTitle(), "Monitor Setup");
    PumpUntil([] { return false; }, 200);  // the activations of the showing come first
    tool.OnActivate = [&](TObject*) { activations += "tool "; };
    dialog.OnActivate = [&](TObject*) { activations += "dialog "; };
    tool.Widget()->activateWindow();  // as a click on it does
    EXPECT_TRUE(PumpUntil([&] { return activations == "tool dialog "; }, 2000)) << activations;
    EXPECT_EQ(Screen->ActiveForm(), &dialog);
    checked = true;
    dialog.Close();
  });
  EXPECT_EQ(dialog.ShowModal(), mrCancel);
  EXPECT_TRUE(checked);
  EXPECT_EQ(dialog.Widget()->windowType(), Qt::Window);
  EXPECT_FALSE(dialog.Widget()->windowFlags() & Qt::WindowStaysOnTopHint);
}

}  // namespace
