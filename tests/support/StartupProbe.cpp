// The program's own start-up, with the crash-report DSN taken from the first argument so that
// tests can start real instances with or without one. The remaining arguments are the program's.
#include "app/App.h"

#include <vector>

int main(int argc, char** argv) {
    const QString dsn = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    std::vector<char*> args;
    args.push_back(argv[0]);
    for (int i = 2; i < argc; ++i)
        args.push_back(argv[i]);
    args.push_back(nullptr);
    return App::Main(int(args.size()) - 1, args.data(), dsn);
}
