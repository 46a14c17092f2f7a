/*
 * Decides which key presses a captioned control or dialog button, and turns an alignment into
 * DrawText flags.
 */
#include "StdCtrlTypes.h"

#include "Gdi.h"
#include "InputState.h"
#include "TControl.h"

#include <QString>

bool IsAccel(char32_t Key, const std::string& Caption) {
  const QString s = QString::fromStdString(Caption);
  for (int i = 0; i + 1 < s.size(); ++i) {
    if (s[i] != QLatin1Char('&')) continue;
    // A doubled ampersand stands for a literal one, so both are skipped: the accelerator of
    // "A&&B&C" is C.
    if (s[i + 1] == QLatin1Char('&')) {
      ++i;
      continue;
    }
    // A high surrogate needs its second UTF-16 unit to make a whole character.
    const QString accel = s.mid(i + 1, s[i + 1].isHighSurrogate() ? 2 : 1);
    const QString key = QString::fromUcs4(&Key, 1);
    return accel.compare(key, Qt::CaseInsensitive) == 0;
  }
  return false;
}

bool IsButtonDialogKey(WPARAM Key, bool Active, bool Cancel) {
  const bool plain = (uidetail::MessageModifiers() & (ssShift | ssCtrl | ssAlt)) == 0;
  return plain && ((Key == VK_RETURN && Active) || (Key == VK_ESCAPE && Cancel));
}

UINT AlignmentFlags(TAlignment Alignment) {
  return Alignment == taRightJustify ? DT_RIGHT : Alignment == taCenter ? DT_CENTER : DT_LEFT;
}
