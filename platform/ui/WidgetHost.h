#pragma once
// The QWidget under a window control: hands every Qt event to the control first.
// Internal to platform/ui.
#include <QWidget>

class TWinControl;

namespace uidetail {

class WidgetHost : public QWidget {
public:
  explicit WidgetHost(TWinControl* control);
  // Called when the control goes away: events are no longer passed on.
  void Detach() { m_control = nullptr; }
  TWinControl* Control() const { return m_control; }

protected:
  bool event(QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

private:
  TWinControl* m_control;
};

}  // namespace uidetail
