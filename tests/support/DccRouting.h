#pragma once

#include "protocol/DccEngine.h"
#include "protocol/SocketRouter.h"

// Registers every connection the engine announces with the router, as the client does, and
// keeps `live` at the number of connections announced and not yet removed. The connections
// last as long as `context`.
inline void RouteDccConnections(DccEngine &engine, SocketRouter &router, QObject *context, int &live)
{
    QObject::connect(&engine, &DccEngine::onAddDCCConn, context, [&router, &live](RoutedObject *ob) {
        ++live;
        router.Register(ob, SocketRouter::SocketMessage);
    });
    QObject::connect(&engine, &DccEngine::onDelDCCConn, context, [&router, &live](RoutedObject *ob) {
        --live;
        router.Unregister(ob, SocketRouter::SocketMessage);
    });
}
