#ifndef WINDOWGEOMETRY_H
#define WINDOWGEOMETRY_H

#include <QSize>

/// Two thirds of an available screen area in each direction, rounded to the nearest pixel.
QSize initialWindowSize(const QSize& available);

#endif // WINDOWGEOMETRY_H
