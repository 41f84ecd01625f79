#include "services/BuildConfig.h"
#include "application/App.h"

int main(int argc, char** argv) {
    return App::Main(argc, argv, QString::fromUtf8(BuildConfig::SentryDSN));
}
