#include "platform/http/THttpCli.h"

// Placeholder until the libcurl transfer lands: every request fails as a refused connection.
class THttpCli::Transfer {};

THttpCli::THttpCli(QObject* parent) : QObject(parent) {}
THttpCli::~THttpCli() = default;

void THttpCli::Get() { Run(false); }
void THttpCli::Head() { Run(true); }
void THttpCli::Abort() {}
void THttpCli::CloseAsync() {}
void THttpCli::Run(bool) {
  throw EHttpException(404, QStringLiteral("can't connect: not implemented"));
}
