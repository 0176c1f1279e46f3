#pragma once

#include <cstdint>

// The sizes, counts and times that bound a class on the school network: every frame, file, line
// and message that crosses it, how many students it takes and how quickly it notices a drop.
struct TClassLimits {
    // One frame on the teacher's TLS stream, its 4-byte length not counted.
    static constexpr int MaxFrame = 1024 * 1024;
    // A program's text.
    static constexpr int MaxFile = 256 * 1024;
    // Longer lines of the board's output are cut and end with "…".
    static constexpr int MaxOutputLine = 1024;
    // A message from the teacher, in bytes of UTF-8.
    static constexpr int MaxMessage = 4 * 1024;
    // A student's name, in characters (not bytes).
    static constexpr int MaxName = 40;
    // The output lines the teacher keeps per student.
    static constexpr int KeptOutputLines = 20;
    static constexpr int DefaultMaxStudents = 60;
    static constexpr int MostStudents = 150;
    // A student from whom nothing came (pings included) for this long shows offline.
    static constexpr int OfflineAfterMs = 15000;
    static constexpr int PingEveryMs = 5000;
    // Joins from one address within the window; more are refused.
    static constexpr int JoinsPerAddress = 10;
    static constexpr int JoinWindowMs = 10000;
    // The teacher's UDP port for discovery; its TCP port is any free one by default.
    static constexpr std::uint16_t DiscoveryPort = 47323;
    static constexpr std::uint16_t TeacherPort = 0;
    // A student's discovery: this many queries this far apart, answers taken for DiscoveryWaitMs.
    static constexpr int DiscoveryTries = 3;
    static constexpr int DiscoveryGapMs = 300;
    static constexpr int DiscoveryWaitMs = 1500;
    // A discovery datagram longer than this is ignored.
    static constexpr int MaxDatagram = 512;
};
