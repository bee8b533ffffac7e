#include "hosted/wavelorn/model/ModuleFactory.h"

// One flag per registering unit. Referring to all of them from here keeps
// every unit in a link even where the library is not linked whole.
namespace brvl_wavelorn::registrations
{

} // namespace brvl_wavelorn::registrations

namespace brvl_wavelorn
{
bool linkAllModuleTypes() noexcept
{
    using namespace registrations;
    return ;
}
} // namespace brvl_wavelorn
