// A virtual machine with no connection, for testing what reads and writes packets at given ID sizes.
#pragma once

#include "core/transport.h"
#include "zjdwp/virtual_machine.h"

namespace zjdwp::test {

class OfflineVM {
  public:
    // The five widths in JDWP order: field, method, object, reference type, frame.
    explicit OfflineVM(int32_t field = 8, int32_t method = 8, int32_t object = 8, int32_t refType = 8,
                       int32_t frame = 8)
        : m_vm(new JVirtualMachine(nullptr)) {
        zjdwp::IdSizes& sizes = Transport::Of(*m_vm).link->idSizes;
        sizes.field = field;
        sizes.method = method;
        sizes.object = object;
        sizes.refType = refType;
        sizes.frame = frame;
    }
    ~OfflineVM() { m_vm->Dispose(); }
    OfflineVM(const OfflineVM&) = delete;
    OfflineVM& operator=(const OfflineVM&) = delete;

    JVirtualMachine* get() const { return m_vm; }
    zjdwp::IdSizes& Sizes() const { return Transport::Of(*m_vm).link->idSizes; }

  private:
    JVirtualMachine* m_vm;
};

}  // namespace zjdwp::test
