#pragma once

#include <cstdint>
#include <optional>
#include <string>

// A reply of the ROM loader, read from the packet inside its SLIP frame: direction 0x01, the
// command it answers, the data length (16 bits), a value (32 bits, READ_REG's answer), then the
// data, which ends in the status bytes. The ROM loaders of the ESP32 family end it in four (the
// status, the error, two reserved), a software loader in two: the status is found right after
// the payload a command is known to return, so either length reads the same.
class TLoaderResponse
{
public:
    // The ROM loader's error codes this program tells apart.
    static constexpr std::uint8_t InvalidMessage = 0x05;
    static constexpr std::uint8_t FailedToAct = 0x06;
    static constexpr std::uint8_t BadChecksum = 0x07;
    static constexpr std::uint8_t FlashWriteError = 0x08;
    static constexpr std::uint8_t DeflateError = 0x0B;

    std::uint8_t Command = 0;
    std::uint32_t Value = 0;
    // The data before the status bytes.
    std::string Payload;
    bool Succeeded = false;
    std::uint8_t Error = 0;

    // The reply in APacket, whose payload before the status is APayloadSize bytes; none when the
    // packet is not a whole reply (wrong direction, length not as told, too short for the status).
    static std::optional<TLoaderResponse> Parse(const std::string &APacket, std::size_t APayloadSize);
    // The command a reply packet answers, or none when APacket is no reply.
    static std::optional<std::uint8_t> CommandOf(const std::string &APacket);
};
