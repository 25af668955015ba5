/*
 * Moves property values between a window's controls and its settings document through registered
 * bindings. AddComponent and AddProperty fill the registry, Loaded prunes the configured entries
 * against it, and restoring and saving walk what remains, resolving each entry by name. The flags
 * restored_ and saved_ link the window events, so that showing does not restore twice and
 * destroying does not repeat a save.
 */
#include "storage/FormStorage.h"

#include <exception>

namespace {
constexpr char16_t kPlaceholder[] = u"%FORM_NAME%";
}

FormStorage::FormStorage() : appStoragePath_(QStringLiteral("%FORM_NAME%\\")) {}

FormStorage::Component* FormStorage::findComponent(QStringView name) {
  for (auto& component : components_)
    if (component->name.compare(name, Qt::CaseInsensitive) == 0) return component.get();
  return nullptr;
}

const FormStorage::Component* FormStorage::findComponent(QStringView name) const {
  return const_cast<FormStorage*>(this)->findComponent(name);
}

void FormStorage::AddComponent(const QString& componentName) {
  // Registering a name again, in whatever case, keeps the existing component and its properties.
  if (findComponent(componentName) == nullptr)
    components_.push_back(std::make_unique<Component>(Component{componentName, {}}));
}

void FormStorage::AddProperty(const QString& componentName, const QString& propertyName,
                              std::unique_ptr<StoredProperty> binding) {
  AddComponent(componentName);
  findComponent(componentName)->properties.push_back(Property{propertyName, std::move(binding)});
}

FormStorage::Entry FormStorage::resolve(const QString& storedProp) const {
  const qsizetype dot = storedProp.indexOf(u'.');
  const QString componentName = storedProp.left(dot < 0 ? storedProp.size() : dot).trimmed();
  // "Grid.Color" splits into "Grid" and "Color"; an entry without a full stop gets an empty
  // property name.
  const QString propertyName = dot < 0 ? QString() : storedProp.mid(dot + 1).trimmed();
  Entry entry;
  entry.component = findComponent(componentName);
  if (entry.component == nullptr) return entry;
  // The search runs to the end, so of two properties registered under the same name the later one
  // wins.
  for (const Property& property : entry.component->properties)
    if (property.name.compare(propertyName, Qt::CaseInsensitive) == 0) entry.property = &property;
  return entry;
}

void FormStorage::Loaded() {
  // Looks at the component alone: an entry with an unknown property stays listed and is skipped at
  // each restore and save.
  storedProps_.removeIf(
      [this](const QString& storedProp) { return resolve(storedProp).component == nullptr; });
}

QString FormStorage::WindowPath() const {
  QString path = appStoragePath_;
  const qsizetype at = path.indexOf(QStringView(kPlaceholder), 0, Qt::CaseInsensitive);
  // With the path "%FORM_NAME%\" and the name "Main" the result is "Main\".
  if (at >= 0) path.replace(at, QStringView(kPlaceholder).size(), formName_);
  if (!path.endsWith(u'\\')) path += u'\\';
  return path;
}

void FormStorage::RestoreSettings() {
  const QString windowPath = WindowPath();
  // A restore opens a new round, so FormDestroy saves again unless another save comes first.
  saved_ = false;
  if (appStorage_ != nullptr) {
    // The default of 0 lets a file without FormVersion pass; text that is no number reads as -1
    // and blocks the restore.
    const int formVersion = appStorage_->ReadInteger(windowPath + QStringLiteral("FormVersion"), 0);
    if (formVersion >= 0) {
      for (const QString& storedProp : storedProps_) {
        const Entry entry = resolve(storedProp);
        if (entry.property == nullptr) continue;
        const XmlNode* element =
            appStorage_->FindNode(windowPath + entry.component->name + u'_' + entry.property->name);
        if (element == nullptr || !element->HasValue()) continue;
        try {
          entry.property->binding->ReadValue(*element);
        } catch (const std::exception&) {
          // A value that cannot be read never produces a message; the next property follows.
        }
      }
    }
  }
  // Set even when there is no storage or the version was refused; otherwise later saves would
  // leave the properties out.
  restored_ = true;
}

void FormStorage::SaveSettings() {
  const QString windowPath = WindowPath();
  if (appStorage_ != nullptr) {
    appStorage_->WriteInteger(windowPath + QStringLiteral("FormVersion"), 0);
    // Before a restore the controls have not yet taken over the stored values, and writing them
    // would replace those values in the document.
    if (restored_) {
      for (const QString& storedProp : storedProps_) {
        const Entry entry = resolve(storedProp);
        if (entry.property == nullptr) continue;
        XmlNode* element = appStorage_->EnsureNode(windowPath + entry.component->name + u'_' +
                                                   entry.property->name);
        // EnsureNode gives nullptr when the file is read-only.
        if (element != nullptr) entry.property->binding->WriteValue(*element);
      }
    }
  }
  saved_ = true;
}

void FormStorage::FormShow() {
  if (!restored_) RestoreSettings();
}

void FormStorage::FormCloseQuery(bool canClose) {
  if (canClose) SaveSettings();
}

void FormStorage::FormDestroy() {
  // A window that was never shown also gets here with saved_ false, but as restored_ is false too,
  // only FormVersion is written.
  if (!saved_) SaveSettings();
}
