# Build-time settings: addresses of the outside parties, client identifiers and the like.
# Secrets default to empty: supply them at configure time, never in the repository.
set(TALWEN_API_BASE_URL "https://api.talwen.app" CACHE STRING "Product backend base address")
set(TALWEN_PAY_URL "" CACHE STRING "Payment page origin (empty: the backend base address)")
set(TALWEN_STT_URL "wss://stt-rt.soniox.com/transcribe-websocket" CACHE STRING "Recognition service WebSocket address")
set(TALWEN_PHONE_BASE_URL "http://127.0.0.1:3004" CACHE STRING "Call backend base address")
set(TALWEN_PHONE_TOKEN "" CACHE STRING "Call backend access token (secret)")
set(TALWEN_APPLE_AUTH_URL "https://appleid.apple.com/auth/authorize" CACHE STRING "Apple authorization endpoint")
set(TALWEN_APPLE_SERVICES_ID "" CACHE STRING "Apple Services identifier")
set(TALWEN_APPLE_REDIRECT_URL "" CACHE STRING "Apple sign-in redirect address")
set(TALWEN_GOOGLE_CLIENT_ID "" CACHE STRING "Google OAuth client identifier")
set(TALWEN_GOOGLE_CLIENT_SECRET "" CACHE STRING "Google OAuth client secret (secret)")
set(TALWEN_GOOGLE_AUTH_URL "https://accounts.google.com/o/oauth2/v2/auth" CACHE STRING "Google authorization endpoint")
set(TALWEN_GOOGLE_TOKEN_URL "https://oauth2.googleapis.com/token" CACHE STRING "Google token endpoint")
set(TALWEN_GOOGLE_USERINFO_URL "https://www.googleapis.com/oauth2/v2/userinfo" CACHE STRING "Google user-information endpoint")
set(TALWEN_DOCS_URL "https://talwen.app" CACHE STRING "Documentation site")
set(TALWEN_BUNDLE_ID "app.talwen.mac" CACHE STRING "Bundle identifier (also the keychain service name)")
set(TALWEN_PRIVATE_RELAY_DOMAIN "privaterelay.appleid.com" CACHE STRING "Apple's private-relay mail domain")

configure_file(${CMAKE_CURRENT_LIST_DIR}/TalwenBuildConfig.h.in
               ${CMAKE_BINARY_DIR}/generated/TalwenBuildConfig.h @ONLY)
