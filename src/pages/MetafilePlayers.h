#pragma once

#include <QByteArrayView>

#include "pages/MetafileDevice.h"
#include "pages/MetafileReader.h"

// Walk a metafile's records onto the device: to the end record, to a record that does not fit
// or lies about its counts, or until the canvas's budgets (or a finished survey) end the walk.
// Records this program does not draw are passed over.
void PlayWmfRecords(QByteArrayView file, const WmfHeader& header, MetafileDevice& device);
void PlayEmfRecords(QByteArrayView file, MetafileDevice& device);
