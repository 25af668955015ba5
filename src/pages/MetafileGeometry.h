#pragma once

#include <QByteArrayView>
#include <QTransform>
#include <QtEndian>
#include <cmath>

// Small sums the metafile drawing shares.

// A transform that can be drawn through: finite and not collapsing the plane to a line.
inline bool MetafileUsable(const QTransform& t) {
  const double det = t.determinant();
  return std::isfinite(t.m11()) && std::isfinite(t.m12()) && std::isfinite(t.m21()) &&
         std::isfinite(t.m22()) && std::isfinite(t.dx()) && std::isfinite(t.dy()) &&
         std::isfinite(det) && det != 0;
}

// How much a transform enlarges lengths, on average over its two axes.
inline double MetafileScale(const QTransform& t) { return std::sqrt(std::abs(t.determinant())); }

// Whether a device-independent bitmap stores its last row first, as most do.
inline bool MetafileDibBottomUp(QByteArrayView dib) {
  if (dib.size() < 12) return true;
  const quint32 headerSize = qFromLittleEndian<quint32>(dib.data());
  if (headerSize < 40) return true;  // the old core header has no top-down form
  return qFromLittleEndian<qint32>(dib.data() + 8) > 0;
}
