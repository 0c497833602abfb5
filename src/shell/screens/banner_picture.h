// The banner pictures of the main window and the About box: a gradient from left to right with the
// system's title in bold white.
#pragma once

#include <QBrush>
#include <QPixmap>

QPixmap BannerPicture(const QSize& size, const QGradientStops& stops, int pointSize, int textLeft);
