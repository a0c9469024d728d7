#pragma once

class XPCService;

// Hears the connection events of the services it is the delegate of, on the event loop's thread,
// after the service has logged them. The service that reports is passed, so a delegate of
// several services can tell a current one from a replaced one.
class XPCServiceDelegate
{
public:
    virtual ~XPCServiceDelegate() = default;

    virtual void connectionDidInvalidate(const XPCService &service) = 0;
    virtual void connectionDidInterrupt(const XPCService &service) = 0;
};
