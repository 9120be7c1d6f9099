# The maker's links must be a web site's root and a plain e-mail address:
# whatever the program hands to the desktop must never be something it could run.
function(corvuna_check_links home_url feedback_email)
  set(host "[A-Za-z0-9]([A-Za-z0-9.-]*[A-Za-z0-9])?")
  if(NOT home_url MATCHES "^http://${host}(:[0-9]+)?/$")
    message(FATAL_ERROR "CORVUNA_HOME_URL must be an absolute http address whose path is "
                        "\"/\", such as http://www.example.com/ (got \"${home_url}\")")
  endif()
  if(NOT feedback_email MATCHES "^[A-Za-z0-9._+-]+@${host}$")
    message(FATAL_ERROR "CORVUNA_FEEDBACK_EMAIL must be a plain e-mail address, such as "
                        "feedback@example.com (got \"${feedback_email}\")")
  endif()
endfunction()
