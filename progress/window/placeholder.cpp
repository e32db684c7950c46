namespace halvoro::progress {}
