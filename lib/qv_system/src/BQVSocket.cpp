/*
 * Keeps a socket's host, port and descriptor; constructing opens nothing, so the handle starts at
 * -1.
 */
#include "BQVSocket.h"

BQVSocket::BQVSocket(const TQVString& host, int32_t port) : m_nPort(port), m_sHost(host) {}

BQVSocket::~BQVSocket() {}

const TQVString& BQVSocket::getHost() { return m_sHost; }

int BQVSocket::getHandle() { return m_hSocket; }

int32_t BQVSocket::getPort() { return m_nPort; }
