#pragma once

// A rectangle of the block canvas given by its four edges. A point test counts all four edges
// as inside; painting covers Left .. Right - 1 and Top .. Bottom - 1.
struct TBlockRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;

    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    TBlockRect Offset(int ADX, int ADY) const { return {Left + ADX, Top + ADY, Right + ADX, Bottom + ADY}; }
    bool operator==(const TBlockRect &) const = default;
};

// The drop strip of a block that cannot be dropped on: it contains no point at all.
inline constexpr TBlockRect NowhereRect{-1000, -1000, -1000, -1000};

inline bool IsInRect(int AX, int AY, const TBlockRect &ARect)
{
    return ARect != NowhereRect && ARect.Left <= AX && AX <= ARect.Right && ARect.Top <= AY && AY <= ARect.Bottom;
}
