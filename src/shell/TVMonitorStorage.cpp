/*
 * Ties three properties of the monitor's grid to a settings file. Each property gets a getter and
 * a setter that work on the live window, so the storage holds no layout of its own. The monitor's
 * signals start the restore and the save, while the owner has to report the window's destruction
 * itself.
 */
#include "shell/TVMonitorStorage.h"

#include "monitor/TTVMonitor.h"
#include "monitor/core/GridLayoutProperties.h"
#include "shell/SettingsFiles.h"

TVMonitorStorage::TVMonitorStorage(TTVMonitor& monitor)
    : monitor_(monitor),
      storage_(std::make_unique<TSettingsStorage>(
          TVMonitorSettingsFile(), QStringLiteral("TVMonitor"),
          QStringList{QStringLiteral("DBGrid1.Columns"), QStringLiteral("DBGrid1.TitleFont"),
                      QStringLiteral("DBGrid1.Color")})) {
  FormStorage& form = storage_->Form();
  // The callbacks copy this pointer, so they may run only while the monitor exists.
  TTVMonitor* window = &monitor_;
  form.AddProperty(
      QStringLiteral("DBGrid1"), QStringLiteral("Columns"),
      std::make_unique<ColumnsProperty>([window] { return window->CurrentLayout().Columns; },
                                        [window](const std::vector<TColumn>& columns) {
                                          // ApplyLayout takes a whole layout, so the setter
                                          // changes one field in a copy of the current one; a
                                          // fresh layout would reset the title font and colour.
                                          GridLayout layout = window->CurrentLayout();
                                          layout.Columns = columns;
                                          window->ApplyLayout(layout);
                                        },
                                        96,
                                        [window] {
                                          // A column the file lists without describing it takes the
                                          // grid's colours.
                                          TColumn column;
                                          // Read at the call, so the column gets the colour the
                                          // grid has at that moment.
                                          column.Color = window->CurrentLayout().Color;
                                          return column;
                                        }));
  form.AddProperty(
      QStringLiteral("DBGrid1"), QStringLiteral("TitleFont"),
      std::make_unique<FontProperty>([window] { return window->CurrentLayout().TitleFont; },
                                     [window](const TFont& font) {
                                       GridLayout layout = window->CurrentLayout();
                                       layout.TitleFont = font;
                                       window->ApplyLayout(layout);
                                     }));
  form.AddProperty(
      QStringLiteral("DBGrid1"), QStringLiteral("Color"),
      std::make_unique<ColorProperty>([window] { return window->CurrentLayout().Color; },
                                      [window](TColor color) {
                                        GridLayout layout = window->CurrentLayout();
                                        layout.Color = color;
                                        window->ApplyLayout(layout);
                                      }));
  storage_->Loaded();

  // The monitor is the context object, so the connection ends with the monitor and not with this
  // storage, which must therefore exist whenever the signal is emitted.
  QObject::connect(&monitor_, &TTVMonitor::shownFirstTime, &monitor_,
                   [this] { storage_->WindowShown(); });
  QObject::connect(&monitor_, &TTVMonitor::closeGranted, &monitor_,
                   [this] { storage_->CloseGranted(); });
}

TVMonitorStorage::~TVMonitorStorage() = default;  // writes the layout file

// A save made here reads the grid through the getters above, so the monitor must still be whole.
void TVMonitorStorage::WindowDestroyed() { storage_->WindowDestroyed(); }
