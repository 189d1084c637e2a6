#pragma once
// Where a window goes on the screen: whole inside the screen's free area,
// its frame and title bar included.
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

namespace nfe {

// The client geometry of a window that wants `cliente` with its frame's
// top-left corner at `canto`, moved and if need be shrunk until the window
// and its `moldura` lie inside `area` (a screen's free area).
QRect GeometriaNaTela(const QRect& area, const QMargins& moldura, QSize cliente, QPoint canto);

// The frame of a window not yet shown: a title bar and thin borders, as most
// desktops draw them.
inline constexpr QMargins kMolduraEstimada{4, 36, 4, 4};

}  // namespace nfe
