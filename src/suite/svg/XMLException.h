#pragma once

#include "platform/RuntimeException.h"

// Text that is not well-formed XML; the message is the parser's, with its line and column.
class XMLException : public RuntimeException {
public:
    using RuntimeException::RuntimeException;
    QString Type() const override { return QStringLiteral("XMLException"); }
};
