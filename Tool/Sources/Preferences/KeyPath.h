#pragma once

#include "UserDefaultPreferenceKey.h"

#include <concepts>
#include <functional>
#include <type_traits>

#include "UserDefaultPreferenceKeys.h"

// A key path names one member of the key set, stored or computed, as a pointer to member:
// &UserDefaultPreferenceKeys::isLogin. Its type carries the member's key structure type. A key
// set derived from UserDefaultPreferenceKeys (one with retired keys, say) serves as well.
namespace KeyPathDetail {

template<typename Member>
struct MemberOf;
template<typename Class, typename Type>
struct MemberOf<Type Class::*>
{
    using Root = Class;
};

template<typename Member>
using Root = typename MemberOf<Member>::Root;

} // namespace KeyPathDetail

template<typename Member>
concept KeyPath = std::is_member_pointer_v<Member>
    && std::derived_from<KeyPathDetail::Root<Member>, UserDefaultPreferenceKeys>
    && std::invocable<Member, const KeyPathDetail::Root<Member> &>;

// The key structure a key path names.
template<KeyPath Member>
using KeyOf = std::remove_cvref_t<std::invoke_result_t<Member, const KeyPathDetail::Root<Member> &>>;

// The value type of the setting a key path names.
template<KeyPath Member>
using ValueOf = typename KeyOf<Member>::Value;

// Makes a key set and reads the member: no side effects, equal results every time.
template<KeyPath Member>
KeyOf<Member> resolveKeyPath(Member member)
{
    const KeyPathDetail::Root<Member> keys{};
    if constexpr (std::is_member_function_pointer_v<Member>)
        return (keys.*member)();
    else
        return keys.*member;
}
