#pragma once
// The fixed texts, pictures and sounds of the main screen.

namespace screen_texts {

inline constexpr const char* kUpdateMessage = "업데이트를 확인해주세요";
inline constexpr const char* kUserInfoMissing =
    "사용자 정보가 누락되었습니다.\n관리자에게 문의하세요";
inline constexpr const char* kNetworkFailure =
    "네트워크 연결 상태가 좋지않습니다.\n다시 시작해주세요.";
inline constexpr const char* kRefreshFailed = "네트워크 오류";
inline constexpr const char* kWrongPassword = "비밀번호가 틀렸습니다.";
inline constexpr const char* kUnknownUser = "등록되지 않은 사용자입니다.";
// A login refused before it was sent: what the operator typed cannot go into a request.
inline constexpr const char* kFieldRefused = "아이디와 비밀번호에는 &와 ^를 쓸 수 없습니다.";
inline constexpr const char* kLengthRefused = "아이디나 비밀번호가 너무 깁니다.";

inline constexpr const char* kLayoutFile = "MainScene.json";
inline constexpr const char* kAdPictureFormat = "MainScene/%s_%s.png";
inline constexpr const char* kStateStopped = "MainScene/tolvex_service_state_00.png";
inline constexpr const char* kStateRunning = "MainScene/tolvex_service_state_01.png";
inline constexpr const char* kNoticeSoundIn = "Sounds/ad_in_999.mp3";
inline constexpr const char* kNoticeSoundOther = "Sounds/ad_it_999.mp3";

// Saved login.
inline constexpr const char* kSavedUserKey = "user_id";
inline constexpr const char* kSavedPasswordEntry = "password";

}  // namespace screen_texts
