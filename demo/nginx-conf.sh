#!/usr/bin/env bash
# Prints an nginx configuration that runs in the foreground as one process on
# 127.0.0.1, with every file it writes below the folder STATE. The one
# generator of nginx configurations for the demo, the tests, the crash test,
# the operator's quick-start test and the benchmark.
#
#   nginx-conf.sh STATE [options]
#     --news DIR --news-port P --cert FILE --key FILE
#         the news pages of DIR over HTTPS; /upd/N?lang=L answers with
#         upd/N-L.html
#     --site DIR --port P
#         the published client folder DIR over HTTP
#     --limited-port P --limit-rate R
#         the same folder on a second port, each request sent at R
#         (nginx's limit_rate, e.g. 20m)
#     --slow-switch
#         while the file STATE/slow exists, the site's ".zip" streams and
#         by-hash copies are sent at 512 KiB/s, so that a test can cancel a
#         transfer half-way
#     --access-log
#         every request logged to STATE/access.log with its full address
#     --include FILE
#         a server block written elsewhere (such as the operator's
#         deploy/nginx-arvenhold.conf), included as it is
set -euo pipefail

usage() {
  echo "usage: nginx-conf.sh STATE [--news DIR --news-port P --cert FILE --key FILE]" \
    "[--site DIR --port P [--limited-port P --limit-rate R] [--slow-switch]] [--access-log] [--include FILE]" >&2
  exit 2
}
[ $# -ge 1 ] || usage
state=$1
shift
news='' news_port='' cert='' key='' site='' port='' limited_port='' limit_rate='' slow=0 access_log=0 include=''
while [ $# -gt 0 ]; do
  case $1 in
    --news) news=$2; shift 2 ;;
    --news-port) news_port=$2; shift 2 ;;
    --cert) cert=$2; shift 2 ;;
    --key) key=$2; shift 2 ;;
    --site) site=$2; shift 2 ;;
    --port) port=$2; shift 2 ;;
    --limited-port) limited_port=$2; shift 2 ;;
    --limit-rate) limit_rate=$2; shift 2 ;;
    --slow-switch) slow=1; shift ;;
    --access-log) access_log=1; shift ;;
    --include) include=$2; shift 2 ;;
    *) usage ;;
  esac
done
[ -z "$news" ] || { [ -n "$news_port" ] && [ -n "$cert" ] && [ -n "$key" ]; } || usage
[ -z "$site" ] || [ -n "$port" ] || usage
[ -z "$limited_port" ] || { [ -n "$site" ] && [ -n "$limit_rate" ]; } || usage

if [ "$access_log" = 1 ]; then log="access_log $state/access.log;"; else log="access_log off;"; fi
cat <<CONF
daemon off;
master_process off;
worker_processes 1;
pid $state/nginx.pid;
error_log $state/error.log warn;
events { worker_connections 64; }
http {
  $log
  sendfile on;
  client_body_temp_path $state/body;
  proxy_temp_path $state/proxy;
  fastcgi_temp_path $state/fastcgi;
  uwsgi_temp_path $state/uwsgi;
  scgi_temp_path $state/scgi;
  default_type application/octet-stream;
  types { text/html html; text/plain txt patchl; }
CONF
if [ -n "$news" ]; then
  cat <<CONF
  server {
    listen 127.0.0.1:$news_port ssl;
    server_name 127.0.0.1;
    ssl_certificate $cert;
    ssl_certificate_key $key;
    root $news;
    charset utf-8;
    location ~ ^/upd/(\d+)\$ {
      if (\$arg_lang !~ ^(eng|ru)\$) { return 404; }
      rewrite ^/upd/(\d+)\$ /upd/\$1-\$arg_lang.html break;
    }
  }
CONF
fi
if [ -n "$site" ]; then
  echo "  server {"
  echo "    listen 127.0.0.1:$port;"
  echo "    server_name 127.0.0.1;"
  echo "    root $site;"
  if [ "$slow" = 1 ]; then
    cat <<CONF
    location ~ \.zip\$ {
      if (-f $state/slow) { set \$limit_rate 512k; }
    }
    location /by-hash/ {
      if (-f $state/slow) { set \$limit_rate 512k; }
    }
CONF
  fi
  echo "  }"
fi
if [ -n "$limited_port" ]; then
  cat <<CONF
  server {
    listen 127.0.0.1:$limited_port;
    server_name 127.0.0.1;
    root $site;
    limit_rate $limit_rate;
  }
CONF
fi
[ -z "$include" ] || echo "  include $include;"
echo "}"
