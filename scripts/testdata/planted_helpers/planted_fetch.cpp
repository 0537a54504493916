// A second request path for the self-test of check_single_helpers.sh. Never built.
int fetch(void* c) { return curl_easy_perform(c); }
