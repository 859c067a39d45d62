// The modifiers of EventRequest.Set, as the wire carries them.
#include "tools/zsim/wire/event_request.h"
#include "zjdwp/constants.h"

namespace zsim {

// Appends to the request as it reads, so after an error the request is half filled and must be
// dropped. A packet that ends early still gives SUCCESS here; Answer catches it through In.
int32_t ReadModifiers(In& in, EventRequest* request) {
    const int32_t count = in.Int();
    if (count < 0) return JDWPError::ILLEGAL_ARGUMENT;
    for (int32_t i = 0; i < count && in.Ok(); ++i) {
        Modifier modifier;
        modifier.kind = in.Byte();
        switch (modifier.kind) {
            case JModifierKind::Count:
                modifier.count = in.Int();
                if (in.Ok() && modifier.count <= 0) return JDWPError::INVALID_COUNT;
                break;
            case JModifierKind::Conditional:
                // Nothing keeps this number, but it has to be read for the next modifier to start
                // at the right byte.
                in.Int();
                break;
            case JModifierKind::ThreadOnly:
            case JModifierKind::ClassOnly:
            case JModifierKind::InstanceOnly:
                // Class IDs and object IDs have separate widths in the sizes, so each needs its
                // own read.
                modifier.id = modifier.kind == JModifierKind::ClassOnly ? in.Type() : in.Object();
                break;
            case JModifierKind::ClassMatch:
            case JModifierKind::ClassExclude:
            case JModifierKind::SourceNameMatch:
                modifier.pattern = in.String();
                break;
            case JModifierKind::LocationOnly:
                modifier.location = in.Location();
                break;
            case JModifierKind::ExceptionOnly:
                modifier.id = in.Type();
                modifier.caught = in.Boolean();
                modifier.uncaught = in.Boolean();
                break;
            case JModifierKind::FieldOnly:
                modifier.id = in.Type();
                modifier.field = in.Field();
                break;
            case JModifierKind::Step:
                modifier.id = in.Object();
                // The frame count a step starts from is not on the wire, so stepFrom is still 0
                // after this.
                modifier.stepSize = in.Int();
                modifier.stepDepth = in.Int();
                break;
            // The length of an unknown modifier is unknown too, so it cannot be skipped to reach
            // the next one and the whole request is refused.
            default:
                return JDWPError::ILLEGAL_ARGUMENT;  // a modifier of no known layout
        }
        request->modifiers.push_back(std::move(modifier));
    }
    return JResult::SUCCESS;
}

}  // namespace zsim
