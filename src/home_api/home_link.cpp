/*
 * Gives the link its out-of-line destructor and Qt meta-object code.
 */
#include "home_api/home_link.h"

namespace orvane {

HomeLink::~HomeLink() = default;

} // namespace orvane

#include "moc_home_link.cpp"
