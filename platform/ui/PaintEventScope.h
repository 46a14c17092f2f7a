#pragma once
// Marks a Qt paint event of a control while it lasts. Inside one, Update only asks
// for a paint: a synchronous repaint would paint the window again within itself, and
// Qt draws nothing then.
class TPaintEventScope {
public:
  TPaintEventScope() { ++Depth; }
  ~TPaintEventScope() { --Depth; }
  TPaintEventScope(const TPaintEventScope&) = delete;
  TPaintEventScope& operator=(const TPaintEventScope&) = delete;
  static bool Active() { return Depth > 0; }

private:
  static inline int Depth = 0;
};
