#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "storage/StoredProperty.h"
#include "storage/XmlFileStorage.h"

// Keeps a window's stored properties in its XML file storage. The window registers, for each of
// its components, the properties that may be stored, with a binding that reads and writes the
// value; StoredProps names the ones that are.
//
// Lifecycle: Restored and Saved are false when built; RestoreSettings sets Restored and clears
// Saved; SaveSettings sets Saved. The window forwards its events to FormShow, FormCloseQuery and
// FormDestroy.
class FormStorage {
 public:
  FormStorage();

  XmlFileStorage* AppStorage() const { return appStorage_; }
  void SetAppStorage(XmlFileStorage* storage) { appStorage_ = storage; }
  // "%FORM_NAME%\" by default; the placeholder stands for the window's name.
  const QString& AppStoragePath() const { return appStoragePath_; }
  void SetAppStoragePath(const QString& path) { appStoragePath_ = path; }
  const QString& FormName() const { return formName_; }
  void SetFormName(const QString& name) { formName_ = name; }

  // Entries "Component.Property", split at the first full stop, blanks around each part dropped.
  const QStringList& StoredProps() const { return storedProps_; }
  void SetStoredProps(const QStringList& storedProps) { storedProps_ = storedProps; }

  // The window owns a component of that name (declared case). A component with properties is
  // registered by AddProperty as well.
  void AddComponent(const QString& componentName);
  // A property that can be stored, under the names as the component declares them.
  void AddProperty(const QString& componentName, const QString& propertyName,
                   std::unique_ptr<StoredProperty> binding);
  // Call once the window is built: drops the StoredProps entries whose component the window does
  // not own.
  void Loaded();

  // The window path: AppStoragePath with its first "%FORM_NAME%" (case ignored) replaced by the
  // window's name, always ending in "\".
  QString WindowPath() const;

  // Applies the stored values, unless FormVersion is below 0 or no whole number. A property whose
  // reading fails keeps what was set so far; the others still follow. Sets Restored.
  void RestoreSettings();
  // Writes FormVersion 0 and, once restored, every stored property. Sets Saved.
  void SaveSettings();
  bool Restored() const { return restored_; }
  bool Saved() const { return saved_; }

  // The window events the storage stands in front of. Errors are passed on to the caller, which
  // shows them in the application's error box and goes on.
  void FormShow();                     // restores when not yet restored
  void FormCloseQuery(bool canClose);  // saves when the close is granted
  void FormDestroy();                  // saves when not saved since the restore

 private:
  struct Property {
    QString name;
    std::unique_ptr<StoredProperty> binding;
  };
  struct Component {
    QString name;
    std::vector<Property> properties;
  };
  struct Entry {
    const Component* component = nullptr;
    const Property* property = nullptr;  // nullptr: the component has no such property
  };

  Component* findComponent(QStringView name);
  const Component* findComponent(QStringView name) const;
  // The component and property of a StoredProps entry; component nullptr when not owned.
  Entry resolve(const QString& storedProp) const;

  XmlFileStorage* appStorage_ = nullptr;
  QString appStoragePath_;
  QString formName_;
  QStringList storedProps_;
  std::vector<std::unique_ptr<Component>> components_;
  bool restored_ = false;
  bool saved_ = false;
};
