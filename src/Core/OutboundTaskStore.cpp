#include "Core/OutboundTaskStore.h"

OutboundTaskStore::OutboundTaskStore(UserDefaults &defaults, QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
{
}
