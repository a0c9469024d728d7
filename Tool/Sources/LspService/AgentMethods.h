#pragma once

// The method texts of the agent's own protocol, letter for letter: "check_update" has an
// underscore where the others have hyphens, and the notification's prefix differs.
namespace AgentMethod {

inline constexpr char pkceOauth[] = "ferrowin/pkce-oauth";
inline constexpr char logout[] = "ferrowin/logout";
inline constexpr char checkUpdate[] = "ferrowin/check_update";
inline constexpr char streamCompletions[] = "ferrowin/stream-completions";
inline constexpr char authentication[] = "ferrowin/authentication";
inline constexpr char oauthDeviceCode[] = "ferrowin/oauth-device-code";
inline constexpr char oauthDeviceToken[] = "ferrowin/oauth-device-token";
inline constexpr char setRuntimeEndpoint[] = "ferrowin/set-runtime-endpoint";
inline constexpr char acceptCompletion[] = "ferrowin-notify/accept-completion";

} // namespace AgentMethod
