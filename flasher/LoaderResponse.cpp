/*
 * CommandOf accepts a packet only when its direction byte is 0x01 and its length field matches its
 * size. Parse then reads the value, the payload and the status right after the payload.
 */
#include "flasher/LoaderResponse.h"

namespace {

constexpr std::size_t HeaderSize = 8;
constexpr std::size_t StatusSize = 2;

std::uint32_t Byte(const std::string &AText, std::size_t AIndex)
{
    return static_cast<unsigned char>(AText[AIndex]);
}

} // namespace

std::optional<std::uint8_t> TLoaderResponse::CommandOf(const std::string &APacket)
{
    if (APacket.size() < HeaderSize || APacket[0] != '\x01')
        return std::nullopt;
    // Little-endian: bytes 04 00 give 4, so the whole packet must then be 12 bytes.
    const std::size_t Size = Byte(APacket, 2) | (Byte(APacket, 3) << 8);
    if (APacket.size() != HeaderSize + Size)
        return std::nullopt;
    return static_cast<std::uint8_t>(APacket[1]);
}

std::optional<TLoaderResponse> TLoaderResponse::Parse(const std::string &APacket, std::size_t APayloadSize)
{
    const auto Command = CommandOf(APacket);
    // Both the status byte and the error byte must fit after the payload; any bytes after them are
    // ignored.
    if (!Command || APacket.size() < HeaderSize + APayloadSize + StatusSize)
        return std::nullopt;
    TLoaderResponse Response;
    Response.Command = *Command;
    Response.Value = Byte(APacket, 4) | (Byte(APacket, 5) << 8) | (Byte(APacket, 6) << 16) | (Byte(APacket, 7) << 24);
    Response.Payload = APacket.substr(HeaderSize, APayloadSize);
    Response.Succeeded = APacket[HeaderSize + APayloadSize] == '\0';
    Response.Error = static_cast<std::uint8_t>(APacket[HeaderSize + APayloadSize + 1]);
    return Response;
}
