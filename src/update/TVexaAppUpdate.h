#pragma once

#include <QFont>
#include <QObject>
#include <QPalette>
#include <QString>

#include "update/core/VexaAppUpdateTypes.h"

class TVexaAppUpdateNotifyBox;

// The update component: fetches the update manifest and the readme, compares the offered version
// with the running one and offers a newer one in the notice dialog. It holds only its settings
// between checks.
class TVexaAppUpdate : public QObject {
  Q_OBJECT
 public:
  explicit TVexaAppUpdate(QObject* owner = nullptr);
  ~TVexaAppUpdate() override;

  // Runs one complete check; true when a newer version was offered (the notice dialog has been
  // shown and closed again). Quiet suppresses the boxes of the no-newer-version outcome. While a
  // check runs (its fetches and dialogs keep the event loop going), a second call does nothing and
  // returns false.
  bool CheckForUpdate(bool Quiet);

  static bool CheckRunning();

  // Settings.
  TVexaAppUpdateFileSizeUnit FileSizeUnit = TVexaAppUpdateFileSizeUnit::Auto;
  QFont Font;
  QFont FontReadme;
  // The colour of both fonts' text: the system's information text colour (clInfoText).
  QPalette::ColorRole FontColor = QPalette::ToolTipText;
  THashType HashType = THashType::None;
  QString ProxyAddress;
  QString ProxyPort = QStringLiteral("80");
  QString UpdateFileURL;
  QString UpdatePageURL;
  QString Version;

 private:
  void FetchManifest(TVexaAppUpdateNotifyBox& dialog, bool& outcome);
  void FetchReadme(TVexaAppUpdateNotifyBox& dialog, bool& outcome);
};

// The settings of the main window's instance: Arial 12 pixels for both fonts, SHA-1 digests, and
// the update addresses this build was made with.
void ApplyMainWindowUpdateSettings(TVexaAppUpdate& update);
