#pragma once

#include "friends/friend_picker_list.h"

namespace orvane {

// The rows of the contact multi-picker: the friend picker's list under the keys "contactPick-"
// and "contactPickCheck-"; every row has a check box.
using ContactPickModel = FriendPickerModel;

// The multi-picker's faces have corners of 8.
inline constexpr double kContactPickFaceRadius = 8;

} // namespace orvane
