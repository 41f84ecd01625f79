/*
 * Holds the program's one Appearance, made on first use. SetInstance destroys the previous object,
 * so a reference from Instance must not be kept across it.
 */
#include "platform/Appearance.h"

#include "platform/QtAppearance.h"

namespace {
std::unique_ptr<Appearance>& slot() {
    static std::unique_ptr<Appearance> appearance;
    return appearance;
}
} // namespace

Appearance& Appearance::Instance() {
    auto& appearance = slot();
    if (!appearance)
        appearance = std::make_unique<QtAppearance>();
    return *appearance;
}

void Appearance::SetInstance(std::unique_ptr<Appearance> appearance) {
    slot() = std::move(appearance);
}
