#pragma once
// Keeps the output of a test run to the tests' own, so that a failing run shows the
// failure: the DICOM toolkit's log lines are dropped (all but fatal ones), and so are
// the warnings of Qt's offscreen platform (QuietOffscreenWarnings, for the GUI
// suites). XLUMO_TEST_VERBOSE=1 keeps everything.
#include <dcmtk/oflog/oflog.h>

#include <cstdlib>

inline bool VerboseTestOutput() {
  const char* v = std::getenv("XLUMO_TEST_VERBOSE");
  return v && *v && *v != '0';
}

inline void QuietToolkitLog() {
  if (!VerboseTestOutput()) OFLog::configure(OFLogger::FATAL_LOG_LEVEL);
}

#ifdef QT_CORE_LIB
#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <cstdio>

namespace testoutput {

// What the offscreen platform says about features it lacks, and the note about a
// missing runtime folder: nothing a test checks.
inline bool platformNoise(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type != QtDebugMsg && type != QtInfoMsg && type != QtWarningMsg) return false;
  const QByteArray category = context.category ? QByteArray(context.category) : QByteArray();
  return category.startsWith("qt.qpa") || text.startsWith(QLatin1String("This plugin does not support")) ||
         text.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set"));
}

inline QtMessageHandler& previousHandler() {
  static QtMessageHandler handler = nullptr;
  return handler;
}

inline void filter(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (platformNoise(type, context, text)) return;
  if (QtMessageHandler previous = previousHandler()) {
    previous(type, context, text);
    return;
  }
  std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
  if (type == QtFatalMsg) std::abort();
}

}  // namespace testoutput

inline void QuietOffscreenWarnings() {
  if (!VerboseTestOutput()) testoutput::previousHandler() = qInstallMessageHandler(testoutput::filter);
}
#endif
