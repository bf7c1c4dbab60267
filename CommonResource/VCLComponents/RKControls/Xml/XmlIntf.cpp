/*
 * Answers interface queries and ends an object's life: a successful query adds one reference, and
 * the Release that brings the count to 0 deletes the object.
 */
#include "XmlIntf.h"

int32_t TXMLInterfacedObject::QueryInterface(const TGUID& iid, void** obj)
{
    void* found = FindInterface(iid);
    *obj = found;
    if (!found)
        return XML_E_NOINTERFACE;
    AddRef();
    return XML_S_OK;
}

int32_t TXMLInterfacedObject::Release()
{
    int32_t count = --FRefCount;
    if (count == 0)
        delete this;
    return count;
}

void* TXMLInterfacedObject::FindInterface(const TGUID& iid)
{
    if (iid == IInterface::IID)
        return static_cast<IInterface*>(this);
    return nullptr;
}
