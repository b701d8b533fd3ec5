/*
 * Holds the installed factory in a function-local static; system() runs that factory on every call
 * and returns null while none is installed.
 */
#include "Platform/PermissionProbe.h"

namespace {
std::function<std::shared_ptr<PermissionProbe>()> &systemMaker()
{
    static std::function<std::shared_ptr<PermissionProbe>()> make;
    return make;
}
} // namespace

std::shared_ptr<PermissionProbe> PermissionProbe::system()
{
    return systemMaker() ? systemMaker()() : nullptr;
}

void PermissionProbe::installSystem(std::function<std::shared_ptr<PermissionProbe>()> make)
{
    systemMaker() = std::move(make);
}
