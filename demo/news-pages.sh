#!/usr/bin/env bash
# Writes the demo's news pages into the folder $1 as upd/N-eng.html and
# upd/N-ru.html for servers 1 to 3, from the template demo/news-page.html.
# The web server maps the launcher's address /upd/N?lang=L onto them.
set -euo pipefail

out=$1/upd
here=$(cd "$(dirname "$0")" && pwd)
names=("" "Emberfall" "Northwatch" "Duskmoor")
mkdir -p "$out"

page() {  # server lang file title item1-title item1-text item2-title item2-text link
  sed -e "s|@LANG@|$2|g" -e "s|@SERVER@|${names[$1]}|g" -e "s|@TITLE@|$4|g" \
      -e "s|@ITEM1_TITLE@|$5|g" -e "s|@ITEM1_TEXT@|$6|g" \
      -e "s|@ITEM2_TITLE@|$7|g" -e "s|@ITEM2_TEXT@|$8|g" -e "s|@LINK@|$9|g" \
      "$here/news-page.html" > "$out/$3"
}

for n in 1 2 3; do
  page "$n" en "$n-eng.html" "News of ${names[$n]}" \
    "The gates are open" "Server ${names[$n]} is up again after the night's upkeep. Run a quick check before you play." \
    "Winter festival" "Lanterns, bonfires and a tournament on the frozen lake all week long." "Read more"
  page "$n" ru "$n-ru.html" "Новости: ${names[$n]}" \
    "Ворота открыты" "Сервер ${names[$n]} снова работает после ночного обслуживания. Перед игрой запустите быструю проверку." \
    "Зимний праздник" "Фонари, костры и турнир на замёрзшем озере всю неделю." "Подробнее"
done
