# Optional Authenticode signing of a launcher program after it is linked.
function(sign_launcher target)
endfunction()
