#pragma once

#include <QImage>

#include <vector>

// Draws the five block icons (30 by 30 pixels, one per block kind: setup, statement, if,
// if-else, loop) in code, at any number of device pixels per pixel, so that they stay sharp on
// dense screens.
class TBlockIcons
{
public:
    static constexpr int IconSize = 30;
    static constexpr int Count = 5;

    // The icons in block type order, each ARatio device pixels per pixel.
    static std::vector<QImage> Create(qreal ARatio);
};
