#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// IPv4 datagram sockets by handle, for a worker that sends and receives on its own thread with
// short time-outs. Error numbers are the C library's (errno) on every system; on Windows the
// first socket starts Winsock for the rest of the process.

// A new socket with both buffers at ABufferSize bytes; a time-out of 0 would wait for ever, so
// the shortest is one millisecond. Answers below 0 when the system gives none.
int OpenDatagramSocket(int ABufferSize, int AReadTimeOutMs, int AWriteTimeOutMs);
// Binds to APort on every local address.
bool BindDatagramSocket(int AHandle, int APort);
void CloseDatagramSocket(int AHandle);
// Limits how far the socket's IPv4 datagrams go: 1 keeps them on the local network. ADescriptor
// is any IPv4 datagram socket of the system, such as one a socket class of a library made.
bool SetDatagramTimeToLive(std::intptr_t ADescriptor, int AHops);
// Whether AHost is an IPv4 address in dotted form.
bool IsDottedIPv4(const std::string &AHost);
// Sends one datagram to a dotted IPv4 address; answers 0, or the system's error number.
int SendDatagram(int AHandle, const std::string &AHost, int APort, const void *AData, std::size_t ASize);

// One datagram received, or why none was.
struct TReceivedDatagram {
    // Bytes received, -1 when none came within the time-out, -2 on a failure (see Error).
    long Count = -1;
    int Error = 0;
    std::string Host;
    int Port = 0;
};
TReceivedDatagram ReceiveDatagram(int AHandle, char *ABuffer, std::size_t ASize);
