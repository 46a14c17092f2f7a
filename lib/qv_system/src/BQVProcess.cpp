/*
 * Stores the command line parts and the working folder; constructing starts no process.
 */
#include "BQVProcess.h"

BQVProcess::BQVProcess(const TQVString& program, const TQVString& parameters, const TQVString& workingFolder)
    : m_sProgram(program), m_sParameters(parameters), m_sWorkingDirectory(workingFolder) {}

BQVProcess::~BQVProcess() {}
