#include "app/App.h"
#include "app/BuildConfig.h"

int main(int argc, char** argv) {
    return App::Main(argc, argv, QString::fromUtf8(BuildConfig::SentryDSN));
}
